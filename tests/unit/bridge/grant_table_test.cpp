/*
 * Tests the decision whether a page may call a command, and which grant entries admit it. The
 * matrix and the per-command test go through decide(), which classifies the caller's address
 * against one fixed front-end URL, asks one shared table and turns the admitting entries into
 * numbers. The tests for label patterns, an own catalogue and a broken pattern build small tables
 * of their own. The last test checks the classification step alone.
 */
#include "bridge/grant_table.h"

#include <gtest/gtest.h>

#include "bridge/shell_grants.h"

namespace veltrano::bridge {
namespace {

// The tests fix their own home domain, whatever the build was configured
// with.
constexpr std::string_view home = "veltrano.com";

// Text that does not parse is recorded as a failure but does not stop the test: the caller gets a
// default Url back, so the empty result is never dereferenced.
url::Url address(std::string_view text) {
  auto parsed = url::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed ? *parsed : url::Url();
}

const url::Url& frontend() {
  static const url::Url parsed = address("https://app.veltrano.com/");
  return parsed;
}

// Built on the first call and then shared by the tests, so it is handed out as const. decide()
// also needs repeated calls to return the same object, because it subtracts pointers into it.
const GrantTable& table() {
  static const GrantTable built = [] {
    auto t = shell_grant_table(home);
    EXPECT_TRUE(t) << t.error();
    return std::move(*t);
  }();
  return built;
}

// Which of a command's three entries admitted the call (1-based, as the
// grant is written), or the refusal text.
std::expected<std::vector<int>, std::string> decide(std::string_view command, std::string_view caller,
                                                    std::string_view window = "main") {
  // The one label stands for both the window and the web view, so these cases cannot tell the two
  // apart; the label pattern test passes them separately.
  auto granted = table().authorise(command, classify_caller(address(caller), frontend()), window, window);
  if (!granted) return std::unexpected(granted.error());
  std::vector<int> numbers;
  // A command that needs no grant, such as `hello` from local content, may be absent from the map.
  // It comes back with no entries, so the loop body does not run and the end iterator is not
  // dereferenced.
  auto found = table().grants().find(command);
  for (const GrantEntry* entry : *granted) {
    // Works only while authorise() returns pointers into the table's own vector, not to copies. An
    // entry one past the start gives 1 + 1 = 2, the home domain grant.
    numbers.push_back(static_cast<int>(entry - found->second.data()) + 1);
  }
  return numbers;
}

std::unexpected<std::string> refused(std::string_view command) { return std::unexpected(not_allowed_text(command)); }

TEST(GrantTable, HoldsTheSixteenNotificationCommandsAndTheBadgeWithThreeEntriesEach) {
  ASSERT_EQ(table().grants().size(), 17u);
  for (const auto& [command, entries] : table().grants()) {
    EXPECT_TRUE(command.starts_with("plugin:notification|") || command == "plugin:launcher|set_badge_count")
        << command;
    ASSERT_EQ(entries.size(), 3u) << command;
    // This order gives the numbers from decide() their meaning: 1 is local content, 2 the home
    // domain, 3 its sub-domains.
    EXPECT_TRUE(std::holds_alternative<LocalCaller>(entries[0].caller));
    EXPECT_EQ(std::get<RemoteCaller>(entries[1].caller).pattern->text(), "https://veltrano.com");
    EXPECT_EQ(std::get<RemoteCaller>(entries[2].caller).pattern->text(), "https://*.veltrano.com");
    for (const GrantEntry& e : entries) {
      EXPECT_EQ(e.windows, std::vector<std::string>{"main"});
      EXPECT_TRUE(e.webviews.empty());
      EXPECT_FALSE(e.scope);
    }
  }
  // Both remote patterns are compiled once and shared by every command.
  const auto& first = table().grants().begin()->second;
  const auto& last = table().grants().rbegin()->second;
  EXPECT_EQ(std::get<RemoteCaller>(first[1].caller).pattern, std::get<RemoteCaller>(last[1].caller).pattern);
  // Without such a catalogue, `hello` from local content passes unchecked in the matrix below.
  EXPECT_FALSE(table().has_own_permission_catalogue());
}

TEST(GrantTable, DecidesEachCaseOfTheMatrix) {
  constexpr std::string_view notify = "plugin:notification|notify";
  struct Case {
    std::string_view command;
    std::string_view caller;
    std::string_view window;
    // An empty vector means admitted with no grant needed, which is not the same as a refusal. A
    // filled one must list all admitting entries, so {2} also says that the sub-domain pattern
    // does not take the bare domain.
    std::expected<std::vector<int>, std::string> expected;
  };
  const Case cases[] = {
      // The home domain itself, at the default port, any path.
      {notify, "https://veltrano.com/app", "main", std::vector{2}},
      {notify, "https://veltrano.com:443/app?q#f", "main", std::vector{2}},
      {notify, "https://VELTRANO.com/", "main", std::vector{2}},
      // Sub-domains at any depth.
      {notify, "https://www.veltrano.com/", "main", std::vector{3}},
      {notify, "https://a.b.veltrano.com/deep/page", "main", std::vector{3}},
      // Wrong scheme, wrong port, or a host that only ends in the text.
      {notify, "http://veltrano.com/app", "main", refused(notify)},
      {notify, "https://veltrano.com:8443/app", "main", refused(notify)},
      {notify, "https://a.veltrano.com:8443/app", "main", refused(notify)},
      {notify, "https://xveltrano.com/", "main", refused(notify)},
      {notify, "https://veltrano.com.evil.org/", "main", refused(notify)},
      {notify, "wss://veltrano.com/", "main", refused(notify)},
      // The front-end host is local content: only the local entry admits it.
      {notify, "https://app.veltrano.com/anything", "main", std::vector{1}},
      {notify, "shell://localhost/", "main", std::vector{1}},
      // ... but not over another scheme or port.
      {notify, "http://app.veltrano.com/", "main", refused(notify)},
      {notify, "https://app.veltrano.com:8443/", "main", refused(notify)},
      // Any other window is refused everything.
      {notify, "https://veltrano.com/app", "other", refused(notify)},
      {notify, "https://app.veltrano.com/", "Main", refused(notify)},
      // Commands outside the table, whether they exist or not.
      {"plugin:notification|listChannels", "https://veltrano.com/app", "main",
       refused("plugin:notification|listChannels")},
      {"plugin:notification|remove_listener", "https://app.veltrano.com/", "main",
       refused("plugin:notification|remove_listener")},
      {"plugin:event|listen", "https://veltrano.com/app", "main", refused("plugin:event|listen")},
      {"plugin:window|close", "https://app.veltrano.com/", "main", refused("plugin:window|close")},
      {"plugin:opener|open_url", "https://veltrano.com/app", "main", refused("plugin:opener|open_url")},
      {"plugin:opener|open_url", "shell://localhost/", "main", refused("plugin:opener|open_url")},
      {"plugin:Notification|notify", "https://veltrano.com/app", "main", refused("plugin:Notification|notify")},
      // The shell's own commands: unchecked for local content, refused for
      // remote pages.
      {"hello", "https://app.veltrano.com/", "main", std::vector<int>{}},
      {"hello", "https://veltrano.com/app", "main", refused("hello")},
      {"", "https://veltrano.com/app", "main", refused("")},
      // Channel data needs no grant, whoever asks.
      {"plugin:__SHELL_CHANNEL__|fetch", "https://evil.example/", "other", std::vector<int>{}},
      {"plugin:__SHELL_CHANNEL__|other", "https://veltrano.com/", "main", refused("plugin:__SHELL_CHANNEL__|other")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decide(c.command, c.caller, c.window), c.expected) << c.command << " from " << c.caller << " in "
                                                                 << c.window;
  }
}

TEST(GrantTable, EveryGrantedCommandIsGrantedAlike) {
  std::vector<std::string_view> granted(std::begin(granted_notification_commands),
                                        std::end(granted_notification_commands));
  granted.insert(granted.end(), std::begin(granted_badge_commands), std::end(granted_badge_commands));
  for (std::string_view command : granted) {
    EXPECT_EQ(decide(command, "https://veltrano.com/"), std::vector{2}) << command;
    EXPECT_EQ(decide(command, "https://m.veltrano.com/"), std::vector{3}) << command;
    EXPECT_EQ(decide(command, "https://app.veltrano.com/"), std::vector{1}) << command;
    EXPECT_EQ(decide(command, "https://example.com/"), refused(command)) << command;
  }
}

TEST(GrantTable, LabelPatternsAreWildcardsOverWindowOrWebView) {
  GrantTable::Map map;
  // The first entry names only windows and the second only web views, so each can be admitted by
  // its own label alone.
  map["plugin:a|b"] = {GrantEntry{LocalCaller{}, {"win-*"}, {}, {}}, GrantEntry{LocalCaller{}, {}, {"view?"}, {}}};
  GrantTable t(std::move(map));
  const CallerOrigin local = classify_caller(address("shell://localhost"), frontend());
  auto count = [&](std::string_view window, std::string_view view) {
    auto r = t.resolve("plugin:a|b", window, view, local);
    return r ? static_cast<int>(r->size()) : 0;
  };
  EXPECT_EQ(count("win-1", "x"), 1);
  EXPECT_EQ(count("x", "view1"), 1);
  // `*` also takes an empty run, so `win-` fits `win-*`, and with `view2` fitting `view?` both
  // entries count.
  EXPECT_EQ(count("win-", "view2"), 2);
  // `?` stands for exactly one character; `view12` has two after `view`.
  EXPECT_EQ(count("x", "view12"), 0);
}

TEST(GrantTable, AnOwnPermissionCatalogueMeansOwnCommandsAreChecked) {
  GrantTable t(GrantTable::Map{}, /*own_permission_catalogue=*/true);
  const CallerOrigin local = classify_caller(address("shell://localhost"), frontend());
  EXPECT_EQ(t.authorise("hello", local, "main", "main"), std::unexpected(not_allowed_text("hello")));
}

TEST(GrantTable, AGrantPatternThatDoesNotCompileFailsTheBuild) {
  const GrantTemplate broken[] = {{CallerOrigin::Kind::remote, "https://(", "main"}};
  const std::string_view commands[] = {"plugin:a|b"};
  auto t = build_grant_table(commands, broken, "veltrano.com");
  ASSERT_FALSE(t);
  EXPECT_TRUE(t.error().starts_with("grant pattern `https://(veltrano.com` does not compile: ")) << t.error();
}

TEST(CallerOrigin, IsLocalForTheInternalAddressAndTheFrontEndOrigin) {
  const std::pair<std::string_view, bool> cases[] = {
      {"shell://localhost", true},
      {"shell://localhost:99/x?y", true},
      {"shell://other", false},
      {"https://app.veltrano.com", true},
      {"https://app.veltrano.com:443/p?q#f", true},
      {"https://app.veltrano.com:444/", false},
      {"http://app.veltrano.com/", false},
      {"https://veltrano.com/", false},
      {"https://sub.app.veltrano.com/", false},
  };
  for (const auto& [caller, local] : cases) {
    const CallerOrigin origin = classify_caller(address(caller), frontend());
    EXPECT_EQ(origin.is_local(), local) << caller;
    // The origin carries the caller's full address, for remote callers as well as local ones.
    EXPECT_EQ(origin.address, address(caller)) << caller;
  }
}

}  // namespace
}  // namespace veltrano::bridge
