/*
 * Drives the opener commands from JSON arguments to reply, with a Recorder in place of the real
 * system. A test hands a command its arguments, a scope and the Recorder's effects, then compares
 * the reply with what was recorded. Success replies with JSON null, failure with a plain text.
 * Argument errors and scope refusals must come before an effect is called, while a failure set in
 * the Recorder returns as the effect's own error. The remaining tests cover path resolution on
 * real files and lookup of commands by name.
 */
#include "opener/opener_commands.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace veltrano::opener {
namespace {

using nlohmann::json;

// Records what the commands asked of the system; can be told to fail.
struct Recorder {
  // Owns its text, because the effect receives string views that need not outlive the call.
  // Equality covers both members, so "no application" differs from any named one.
  struct Opened {
    std::string target;
    std::optional<std::string> application;
    friend bool operator==(const Opened&, const Opened&) = default;
  };
  std::vector<Opened> opened;
  std::vector<std::vector<std::string>> revealed;
  // While this is set, both effects return a copy of it and record nothing, so the two lists above
  // hold successful requests alone.
  std::optional<OpenerError> failure;

  // The lambdas keep a pointer to this Recorder, so it must stay alive and in place for as long as
  // the effects are used.
  OpenerEffects effects() {
    return {
        .open = [this](std::string_view target, std::optional<std::string_view> app)
            -> std::expected<void, OpenerError> {
          if (failure) return std::unexpected(*failure);
          opened.push_back({std::string(target), app ? std::optional<std::string>(*app) : std::nullopt});
          return {};
        },
        .reveal = [this](const std::vector<std::string>& paths) -> std::expected<void, OpenerError> {
          if (failure) return std::unexpected(*failure);
          revealed.push_back(paths);
          return {};
        },
    };
  }
};

// Allow entries come first, deny entries second. The https entry has the rule true and so accepts
// a named application; the mailto entry has no rule and accepts just the default handler. The
// denied host also matches the https pattern, which lets the tests show that deny wins.
Scope web_scope() {
  return {{{ScopeEntry::Target::address, "https://*", true}, {ScopeEntry::Target::address, "mailto:*", std::nullopt}},
          {{ScopeEntry::Target::address, "https://evil.org/*", true}}};
}

// Without an application rule, a path under /tmp passes for the default handler but not for a
// named application.
Scope tmp_scope() {
  return {{{ScopeEntry::Target::path, "/tmp/*", std::nullopt}}, {}};
}

// A `with` that is absent, null or inAppBrowser must reach the effect as no application, while
// another name goes through as given. An unknown key such as `extra` is ignored.
TEST(OpenerCommands, OpenUrlOpensAllowedAddressesAndDropsInAppBrowser) {
  struct Case {
    json args;
    Recorder::Opened opened;
  };
  const Case cases[] = {
      {{{"url", "https://a.org/x"}}, {"https://a.org/x", std::nullopt}},
      {{{"url", "https://a.org/x"}, {"with", nullptr}}, {"https://a.org/x", std::nullopt}},
      {{{"url", "https://a.org/x"}, {"with", "firefox"}}, {"https://a.org/x", "firefox"}},
      {{{"url", "https://a.org/x"}, {"with", "inAppBrowser"}}, {"https://a.org/x", std::nullopt}},
      {{{"url", "mailto:a@b.org"}, {"extra", 1}}, {"mailto:a@b.org", std::nullopt}},
  };
  for (const auto& c : cases) {
    // A new Recorder for each case lets the comparison with a one-element list prove that the
    // command opened exactly one target.
    Recorder recorder;
    const auto result = open_url_command(c.args, web_scope(), recorder.effects());
    ASSERT_TRUE(result.has_value()) << c.args.dump() << ": " << result.error();
    EXPECT_EQ(*result, json(nullptr));
    EXPECT_EQ(recorder.opened, std::vector<Recorder::Opened>{c.opened}) << c.args.dump();
  }
}

TEST(OpenerCommands, RefusalsAndArgumentErrorsOpenNothing) {
  struct Case {
    // The three commands share this signature, so one table can drive them all.
    CommandResult (*command)(const json&, const Scope&, const OpenerEffects&);
    Scope scope;
    json args;
    std::string error;
  };
  // The refusal text quotes the application as requested, so inAppBrowser shows up here although a
  // successful open drops it. In the last row only the second path is missing, yet nothing is
  // revealed: the whole list is resolved before the effect is called.
  const Case cases[] = {
      {open_url_command, web_scope(), {{"url", "https://evil.org/x"}},
       "Not allowed to open url https://evil.org/x"},
      {open_url_command, web_scope(), {{"url", "https://evil.org/x"}, {"with", "inAppBrowser"}},
       "Not allowed to open url https://evil.org/x with inAppBrowser"},
      {open_url_command, web_scope(), {{"url", "mailto:a@b.org"}, {"with", "thunderbird"}},
       "Not allowed to open url mailto:a@b.org with thunderbird"},
      {open_url_command, web_scope(), {{"url", "/tmp/a"}}, "Not allowed to open url /tmp/a"},
      {open_url_command, {}, {{"url", "https://a.org/"}}, "Not allowed to open url https://a.org/"},
      {open_url_command, web_scope(), json::object(),
       "invalid args `url` for command `open_url`: command open_url missing required key url"},
      {open_url_command, web_scope(), {{"url", 5}},
       "invalid args `url` for command `open_url`: invalid type: integer `5`, expected a string"},
      {open_url_command, web_scope(), {{"url", nullptr}},
       "invalid args `url` for command `open_url`: invalid type: null, expected a string"},
      {open_url_command, web_scope(), {{"url", "https://a.org/"}, {"with", true}},
       "invalid args `with` for command `open_url`: invalid type: boolean `true`, expected a string"},
      {open_path_command, tmp_scope(), {{"path", "/etc/passwd"}}, "Not allowed to open path /etc/passwd"},
      {open_path_command, tmp_scope(), {{"path", "/tmp/a"}, {"with", "gedit"}},
       "Not allowed to open path /tmp/a with gedit"},
      {open_path_command, tmp_scope(), {{"path", "/tmp/../etc/passwd"}},
       "Not allowed to open path /tmp/../etc/passwd"},
      {open_path_command, web_scope(), {{"path", "https://a.org/"}}, "Not allowed to open path https://a.org/"},
      {open_path_command, tmp_scope(), {{"url", "/tmp/a"}},
       "invalid args `path` for command `open_path`: command open_path missing required key path"},
      {open_path_command, tmp_scope(), {{"path", {"/tmp/a"}}},
       "invalid args `path` for command `open_path`: invalid type: sequence, expected a string"},
      {reveal_item_in_dir_command, {}, json::object(),
       "invalid args `paths` for command `reveal_item_in_dir`: command reveal_item_in_dir missing required key paths"},
      {reveal_item_in_dir_command, {}, {{"paths", "/tmp"}},
       "invalid args `paths` for command `reveal_item_in_dir`: invalid type: string \"/tmp\", expected a sequence"},
      {reveal_item_in_dir_command, {}, {{"paths", {"/tmp", 1.5}}},
       "invalid args `paths` for command `reveal_item_in_dir`: invalid type: floating point `1.5`, expected a string"},
      {reveal_item_in_dir_command, {}, {{"paths", {"/tmp", "/no/such/veltrano/item"}}},
       "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    const auto result = c.command(c.args, c.scope, recorder.effects());
    ASSERT_FALSE(result.has_value()) << c.args.dump();
    EXPECT_EQ(result.error(), c.error);
    EXPECT_TRUE(recorder.opened.empty()) << c.args.dump();
    EXPECT_TRUE(recorder.revealed.empty()) << c.args.dump();
  }
}

TEST(OpenerCommands, OpeningFailuresReplyWithTheErrorText) {
  Recorder recorder;
  // The request has to pass web_scope, or the refusal text would appear instead of the injected
  // error.
  recorder.failure = OpenerError::io_system(ENOENT);
  EXPECT_EQ(open_url_command({{"url", "https://a.org/"}}, web_scope(), recorder.effects()),
            CommandResult(std::unexpected("No such file or directory (os error 2)")));
  recorder.failure = OpenerError::io_other("Launcher \"/usr/bin/gtk-launch\" \"x\" failed with 256");
  EXPECT_EQ(open_path_command({{"path", "/tmp/a"}}, tmp_scope(), recorder.effects()),
            CommandResult(std::unexpected("Launcher \"/usr/bin/gtk-launch\" \"x\" failed with 256")));
  // Paths are resolved before the effect runs, so this case relies on /tmp existing. The empty
  // scope does not stop a reveal, whereas it makes open_url_command refuse.
  recorder.failure = OpenerError::framework("file manager unavailable");
  EXPECT_EQ(reveal_item_in_dir_command({{"paths", {"/tmp"}}}, {}, recorder.effects()),
            CommandResult(std::unexpected("file manager unavailable")));
}

TEST(OpenerCommands, RevealResolvesEveryPathToItsCanonicalForm) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("veltrano-reveal-" + std::to_string(::getpid()));
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "sub" / "a.txt") << "a";
  fs::create_symlink(dir / "sub", dir / "link");
  // The temporary directory may itself lie behind a symbolic link, so the expected prefix must be
  // canonical too. It has to be taken while the directory still exists.
  const std::string canonical_dir = fs::canonical(dir).string();

  Recorder recorder;
  // The first path goes through the link, so link/a.txt must come out as sub/a.txt; in the second,
  // sub/../sub must collapse to sub.
  const json args = {{"paths", {(dir / "link" / "a.txt").string(), (dir / "sub" / ".." / "sub").string()}}};
  const auto result = reveal_item_in_dir_command(args, {}, recorder.effects());
  // Removal comes before the assertions because a failed ASSERT leaves the test at once and would
  // skip it. The checks below need only the strings already collected.
  fs::remove_all(dir);

  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, json(nullptr));
  // Both paths must arrive in a single call, in the order given; the size check also guards the
  // index below.
  ASSERT_EQ(recorder.revealed.size(), 1u);
  EXPECT_EQ(recorder.revealed[0], (std::vector<std::string>{canonical_dir + "/sub/a.txt", canonical_dir + "/sub"}));
}

TEST(OpenerCommands, GroupHasExactlyTheThreeCommands) {
  for (std::string_view name : {"open_url", "open_path", "reveal_item_in_dir"}) {
    const auto command = find_command(name);
    ASSERT_TRUE(command) << name;
    EXPECT_EQ(command->name, name);
  }
  // Dereferencing without a check is fine here, since the loop above has already asserted that
  // these names are found.
  EXPECT_EQ(find_command("open_url")->run, &open_url_command);
  EXPECT_EQ(find_command("reveal_item_in_dir")->run, &reveal_item_in_dir_command);
  // Lookup is by exact name: another case, a trailing space, a mere prefix or an empty name finds
  // nothing.
  for (std::string_view name : {"openUrl", "OPEN_URL", "open_url ", "reveal", ""}) EXPECT_FALSE(find_command(name)) << name;
}

}  // namespace
}  // namespace veltrano::opener
