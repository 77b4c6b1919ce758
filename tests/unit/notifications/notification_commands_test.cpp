// The three implemented notification commands, from the bridge's argument
// object to what reaches the centre.
#include "notifications/notification_commands.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "unit/notifications/fake_centre.h"

namespace veltrano::notifications {
namespace {

using nlohmann::json;
using testing::FakeCentre;

// The table's command of that exact name, the way the plug-in built from
// the table finds it.
const NotificationCommand* command_named(std::string_view name) {
  // Compares the name member of each entry with the whole of the given name. The result points
  // into the table itself, or is null when nothing matches, so callers must test it before use.
  const auto found = std::ranges::find(notification_commands, name, &NotificationCommand::name);
  return found == std::ranges::end(notification_commands) ? nullptr : &*found;
}

// Runs one command against a fresh delivery and returns its answer (none
// when the table has no such command) with everything the centre received.
struct Outcome {
  // Two levels of failure: an empty optional means that no such command exists, while a
  // CommandResult can itself hold the rejection of a command that ran.
  std::optional<CommandResult> answer;
  std::vector<PostedNotification> posted;
};

Outcome run(std::string_view command, const json& arguments, std::string product_name = "Veltrano") {
  FakeCentre centre(FakeCentre::Answer::confirm_at_once);
  Outcome outcome;
  {
    // The inner scope ends both objects before the centre's list is copied, the commands first and
    // then the delivery they were given, while the centre outlives them. The centre confirms each
    // notification inside deliver(), so no test thread has to do it.
    NotificationDelivery delivery(centre, "com.veltrano.desktop");
    NotificationCommands commands(delivery, std::move(product_name));
    if (const NotificationCommand* found = command_named(command)) outcome.answer = found->run(commands, arguments);
  }
  outcome.posted = centre.posted();
  return outcome;
}

TEST(NotificationCommands, ExactlyThreeNamesAreImplemented) {
  EXPECT_EQ(std::size(notification_commands), 3u);
  // Includes near misses of an implemented name, with a capital letter or a trailing space,
  // because the lookup must neither fold case nor trim.
  for (const char* name : {"cancel", "show", "batch", "register_listener", "Notify", "notify ", "listChannels", ""}) {
    const Outcome outcome = run(name, json::object());
    EXPECT_FALSE(outcome.answer.has_value()) << name;
    EXPECT_TRUE(outcome.posted.empty()) << name;
  }
}

TEST(NotificationCommands, PermissionQuestionsAreAlwaysAnsweredGranted) {
  // Even null, which is not an argument object at all, must not make these two commands fail.
  for (const json& arguments : {json::object(), json::parse(R"({"anything": [1]})"), json(nullptr)}) {
    EXPECT_EQ(run("request_permission", arguments).answer, CommandResult(json("granted")));
    EXPECT_EQ(run("is_permission_granted", arguments).answer, CommandResult(json(true)));
  }
}

TEST(NotificationCommands, NotifyAnswersNullAndShowsTheNotification) {
  struct Case {
    const char* options;
    std::string title;
    std::string body;
    NotificationSound sound;
  };
  // A missing or null title becomes the product name, but an empty one is kept as given. A known
  // sound name selects the system default and leaves the sound's own name empty. The row with a
  // schedule is posted during the call like the others, in spite of its date. In the last row the
  // title loses U+202E and its line break, whereas the body loses U+0007 but keeps its line break.
  const Case cases[] = {
      {R"({})", "Veltrano", "", {}},
      {R"({"title": null, "body": "b"})", "Veltrano", "b", {}},
      {R"({"title": "Hi", "body": "there", "icon": "x.png", "tag": "t"})", "Hi", "there", {}},
      {R"({"title": "", "sound": "NSUserNotificationDefaultSoundName"})", "", "", {NotificationSound::Kind::system_default, ""}},
      {R"({"silent": true, "schedule": {"at": {"date": "2030-01-01T00:00:00.000Z"}}})", "Veltrano", "", {}},
      // What the desktop shows is made displayable (notification_text_test).
      {R"({"title": "\u202eHi\n", "body": "a\u0007b\nc"})", "Hi", "ab\nc", {}},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run("notify", json{{"options", json::parse(c.options)}});
    EXPECT_EQ(outcome.answer, CommandResult(json(nullptr))) << c.options;
    // ASSERT, because the checks below index the first element and must not run on an empty list.
    ASSERT_EQ(outcome.posted.size(), 1u) << c.options;
    EXPECT_EQ(outcome.posted[0].title, c.title) << c.options;
    EXPECT_EQ(outcome.posted[0].body, c.body) << c.options;
    EXPECT_EQ(outcome.posted[0].sound, c.sound) << c.options;
    EXPECT_EQ(outcome.posted[0].application, "com.veltrano.desktop") << c.options;
  }
}

TEST(NotificationCommands, WithoutAProductNameAnUntitledNotificationHasAnEmptyTitle) {
  // The fallback title is the product name even when that is empty; no other text takes its place.
  const Outcome outcome = run("notify", json{{"options", json::object()}}, "");
  ASSERT_EQ(outcome.posted.size(), 1u);
  EXPECT_EQ(outcome.posted[0].title, "");
}

TEST(NotificationCommands, BadOptionsRejectTheCallAndShowNothing) {
  struct Case {
    json arguments;
    std::string rejection;
  };
  // The first row lacks the options key; the others fail inside it, and the decoder's message
  // follows the common prefix. A count of 256 is one above the u8 maximum of 255. The options are
  // read in full before anything is shown, hence the empty list expected below.
  const Case cases[] = {
      {json::object(), "invalid args `options` for command `notify`: command notify missing required key options"},
      {json{{"options", {{"silent", nullptr}}}},
       "invalid args `options` for command `notify`: invalid type: null, expected a boolean"},
      {json{{"options", {{"schedule", {{"every", {{"interval", "day"}, {"count", 256}}}}}}}},
       "invalid args `options` for command `notify`: invalid value: integer `256`, expected u8"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run("notify", c.arguments);
    ASSERT_TRUE(outcome.answer.has_value());
    EXPECT_EQ(*outcome.answer, CommandResult(std::unexpected(c.rejection)));
    EXPECT_TRUE(outcome.posted.empty());
  }
}

TEST(NotificationCommands, ThePostedNotificationCarriesOnlyWhatTheCentreShows) {
  // Calls the conversion directly, without a delivery, so identifier and application are still
  // empty here; in the notify test above, the posted notification does carry the application. The
  // icon and the summary have no place in the result, and a sound name other than the system
  // default's becomes a named sound.
  NotificationData data;
  data.title = "T";
  data.body = "B";
  data.icon = "i";
  data.sound = "s";
  data.summary = "ignored";
  const PostedNotification expected{
      .identifier = {}, .title = "T", .body = "B", .sound = {NotificationSound::Kind::named, "s"}, .application = {}};
  EXPECT_EQ(posted_notification(data, "Veltrano"), expected);
}

}  // namespace
}  // namespace veltrano::notifications
