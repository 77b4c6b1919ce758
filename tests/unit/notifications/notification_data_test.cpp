// Reading the "notify" command's options: every accepted shape and the exact
// text of every refusal.
#include "notifications/notification_data.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrano::notifications {
namespace {

using nlohmann::json;

// Feeds JSON to the option decoder and checks either the record that comes back or the exact text
// of the refusal. decode_notification_args takes a whole command body, finds its options key and
// puts the command prefix, rebuilt here by args_error, before a failure; decode_notification_data
// takes the options value itself and reports the bare detail. Tests of accepted input mostly go
// through decoded, which turns a refusal into a test failure. No state is shared between the
// tests, so they can run in any order.
std::string args_error(const std::string& detail) {
  return "invalid args `options` for command `notify`: " + detail;
}

// The decoded options, or a test failure naming the error.
NotificationData decoded(const char* options) {
  // The braces build a body with the single key "options". json::parse throws on malformed text,
  // so a typing slip in a test's literal shows up as an exception and not as a refusal by the
  // decoder.
  auto data = decode_notification_args(json{{"options", json::parse(options)}}, "notify");
  // The conditional keeps error() from being read on a result that holds a value.
  EXPECT_TRUE(data.has_value()) << options << ": " << (data ? "" : data.error());
  // A refused record becomes a default one, so the caller's own expectations still run and may
  // fail as well; the message from the line above is the one to read first.
  return data.value_or(NotificationData{});
}

TEST(NotificationOptions, EmptyObjectTakesEveryDefault) {
  const NotificationData data = decoded("{}");
  EXPECT_EQ(data.title, std::nullopt);
  EXPECT_EQ(data.body, std::nullopt);
  EXPECT_EQ(data.schedule.has_value(), false);
  EXPECT_FALSE(data.group_summary);
  EXPECT_TRUE(data.inbox_lines.empty());
  EXPECT_TRUE(data.attachments.empty());
  EXPECT_TRUE(data.extra.empty());
  // Any one of the three flags being true fails this, without saying which.
  EXPECT_FALSE(data.ongoing || data.auto_cancel || data.silent);
}

// Looks for both signs, since a generator that lost the top bit would yield only one of them. The
// loop stops once both are seen; with evenly spread ids, 64 draws of one sign have a chance of
// about 1 in 2^63, so a failure means the generator and not bad luck. Zero counts for neither
// sign.
TEST(NotificationOptions, AbsentIdsAreRandomAcrossTheWhole32BitRange) {
  bool negative = false;
  bool positive = false;
  for (int i = 0; i < 64 && !(negative && positive); ++i) {
    const std::int32_t id = decoded("{}").id;
    negative |= id < 0;
    positive |= id > 0;
  }
  EXPECT_TRUE(negative && positive);
}

TEST(NotificationOptions, ReadsEveryFieldOfAFullRecord) {
  // The last row holds keys that no expectation below reads; their presence, whatever the type of
  // their values, must not make the decoder refuse the record.
  const NotificationData data = decoded(R"({
    "id": -2147483648, "channelId": "c", "title": "T", "body": "", "largeBody": "L",
    "summary": "S", "actionTypeId": "A", "group": "G", "groupSummary": true, "sound": "ping",
    "inboxLines": ["one", "two"], "icon": "i.png", "largeIcon": "l.png", "iconColor": "#fff",
    "attachments": [{"id": "a", "url": "https://veltrano.com/a.png"}, ["b", "file:///tmp/b"]],
    "extra": {"n": 1, "deep": {"x": [null]}}, "ongoing": true, "autoCancel": true, "silent": true,
    "schedule": {"every": {"interval": "TwoWeeks", "count": 255}},
    "tag": "t", "data": {"any": 1}, "image": "x", "badge": "b", "actions": [], "timestamp": 5
  })");
  // The lowest 32-bit value; one less, -2147483649, is in the refusals table.
  EXPECT_EQ(data.id, -2147483648);
  EXPECT_EQ(data.channel_id, "c");
  EXPECT_EQ(data.title, "T");
  EXPECT_EQ(data.body, "");  // kept as sent: empty is not absent
  EXPECT_EQ(data.large_body, "L");
  EXPECT_EQ(data.summary, "S");
  EXPECT_EQ(data.action_type_id, "A");
  EXPECT_EQ(data.group, "G");
  EXPECT_TRUE(data.group_summary);
  EXPECT_EQ(data.sound, "ping");
  EXPECT_EQ(data.inbox_lines, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(data.icon, "i.png");
  EXPECT_EQ(data.large_icon, "l.png");
  EXPECT_EQ(data.icon_color, "#fff");
  // An assertion that ends the test, because the lines below index into the vector.
  ASSERT_EQ(data.attachments.size(), 2u);
  EXPECT_EQ(data.attachments[0].id, "a");
  EXPECT_EQ(data.attachments[0].url.href(), "https://veltrano.com/a.png");
  // This attachment was sent as the pair ["b", url], where position takes the place of the field
  // names.
  EXPECT_EQ(data.attachments[1].url.href(), "file:///tmp/b");
  EXPECT_EQ(data.extra.at("deep"), json::parse(R"({"x": [null]})"));
  EXPECT_TRUE(data.ongoing && data.auto_cancel && data.silent);
  ASSERT_TRUE(data.schedule.has_value());
  // std::get throws if the variant holds another form, so this also checks that the key "every"
  // selected Schedule::Every.
  const auto& every = std::get<Schedule::Every>(data.schedule->form);
  EXPECT_EQ(every.interval, ScheduleEvery::two_weeks);
  // 255 is the largest count that fits a u8; 256 is refused in the table below.
  EXPECT_EQ(every.count, 255);
}

// Holds for these four fields only as far as tested here: "id", "silent", "inboxLines" and "extra"
// refuse a null, as the refusals table shows.
TEST(NotificationOptions, NullMeansAbsentForTheOptionalFields) {
  const NotificationData data = decoded(R"({"title": null, "body": null, "schedule": null, "sound": null})");
  EXPECT_EQ(data.title, std::nullopt);
  EXPECT_EQ(data.body, std::nullopt);
  EXPECT_FALSE(data.schedule.has_value());
  EXPECT_EQ(data.sound, std::nullopt);
}

TEST(NotificationOptions, ReadsEachScheduleForm) {
  // The key "x" is no obstacle inside a schedule form either, and allowWhileIdle is left out to
  // show its default.
  const auto at = decoded(R"({"schedule": {"at": {"date": "2024-05-01T12:34:56.789Z", "repeating": true, "x": 1}}})");
  const auto& at_form = std::get<Schedule::At>(at.schedule->form);
  // Midnight of that day is 1714521600, and 12:34:56 adds 45296 seconds. The .789 is cut off and
  // not rounded up, which would give 1714566897.
  EXPECT_EQ(at_form.date.unix_seconds(), 1714566896);
  EXPECT_TRUE(at_form.repeating);
  EXPECT_FALSE(at_form.allow_while_idle);

  // The outer "interval" names the form, the inner one is that form's field. A null minute and a
  // year that is not there both end up as nullopt.
  const auto interval = decoded(R"({"schedule": {"interval": {"interval": {"hour": 8, "minute": null}, "allowWhileIdle": true}}})");
  const auto& interval_form = std::get<Schedule::Interval>(interval.schedule->form);
  EXPECT_EQ(interval_form.interval.hour, 8);
  EXPECT_EQ(interval_form.interval.minute, std::nullopt);
  EXPECT_EQ(interval_form.interval.year, std::nullopt);
  EXPECT_TRUE(interval_form.allow_while_idle);

  struct Unit {
    const char* text;
    ScheduleEvery unit;
  };
  // Units are matched without regard to case: "twoWeeks" here and "TwoWeeks" in the full record
  // give the same unit. A space is not forgiven, as "Two Weeks" in the refusals table shows.
  const Unit units[] = {{"year", ScheduleEvery::year},       {"MONTH", ScheduleEvery::month},
                        {"twoWeeks", ScheduleEvery::two_weeks}, {"Week", ScheduleEvery::week},
                        {"day", ScheduleEvery::day},         {"hour", ScheduleEvery::hour},
                        {"minute", ScheduleEvery::minute},   {"second", ScheduleEvery::second},
                        // KELVIN SIGN lower-cases to "k".
                        {"wee\u212a", ScheduleEvery::week}};
  for (const Unit& u : units) {
    // A braced list of pairs that each start with a string becomes a JSON object, hence the
    // doubled braces at each level. The count of 0 is the low end of its range and is accepted.
    const json options = {{"schedule", {{"every", {{"interval", u.text}, {"count", 0}}}}}};
    const auto data = decode_notification_data(options);
    // error() can be streamed without a check, because the message is evaluated only when the
    // assertion fails.
    ASSERT_TRUE(data.has_value()) << u.text << ": " << data.error();
    EXPECT_EQ(std::get<Schedule::Every>(data->schedule->form).interval, u.unit) << u.text;
  }
}

TEST(NotificationOptions, RefusalsTable) {
  struct Case {
    const char* options;
    std::string detail;
  };
  const Case cases[] = {
      {R"({"title": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"body": false})", "invalid type: boolean `false`, expected a string"},
      {R"({"silent": null})", "invalid type: null, expected a boolean"},
      {R"({"groupSummary": "yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"id": 2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"id": -2147483649})", "invalid value: integer `-2147483649`, expected i32"},
      {R"({"id": 1.5})", "invalid type: floating point `1.5`, expected i32"},
      {R"({"id": null})", "invalid type: null, expected i32"},
      {R"({"id": "7"})", "invalid type: string \"7\", expected i32"},
      {R"({"inboxLines": null})", "invalid type: null, expected a sequence"},
      {R"({"inboxLines": ["a", 1]})", "invalid type: integer `1`, expected a string"},
      {R"({"attachments": {}})", "invalid type: map, expected a sequence"},
      {R"({"attachments": [{"url": "https://a.b/"}]})", "missing field `id`"},
      {R"({"attachments": [{"id": "a"}]})", "missing field `url`"},
      {R"({"attachments": [{"id": "a", "url": "not a url"}]})", "relative URL without a base"},
      {R"({"attachments": [{"id": "a", "url": 3}]})", "invalid type: integer `3`, expected a string representing a URL"},
      {R"({"attachments": ["a"]})", "invalid type: string \"a\", expected struct Attachment"},
      {R"({"attachments": [["a"]]})", "invalid length 1, expected struct Attachment with 2 elements"},
      {R"({"extra": []})", "invalid type: sequence, expected a map"},
      {R"({"extra": null})", "invalid type: null, expected a map"},
      {R"({"ongoing": 1})", "invalid type: integer `1`, expected a boolean"},
      // Schedules: form selection.
      {R"({"schedule": {}})", "invalid value: map, expected map with a single key"},
      {R"({"schedule": {"at": {"date": "2024-05-01T00:00:00Z"}, "every": {}}})",
       "invalid value: map, expected map with a single key"},
      {R"({"schedule": {"often": {}}})", "unknown variant `often`, expected one of `at`, `interval`, `every`"},
      {R"({"schedule": {"At": {}}})", "unknown variant `At`, expected one of `at`, `interval`, `every`"},
      {R"({"schedule": "at"})", "invalid type: unit variant, expected struct variant"},
      {R"({"schedule": 5})", "invalid type: integer `5`, expected string or map"},
      {R"({"schedule": {"at": "2024-05-01T00:00:00Z"}})",
       "invalid type: string \"2024-05-01T00:00:00Z\", expected struct variant"},
      // Schedules: the forms' fields.
      {R"({"schedule": {"at": {}}})", "missing field `date`"},
      {R"({"schedule": {"at": {"date": "2024-05-01"}}})", "expected 'T' between the date and the time"},
      {R"({"schedule": {"at": {"date": 1714566896}}})",
       "invalid type: integer `1714566896`, expected an ISO 8601 date and time"},
      {R"({"schedule": {"at": {"date": "2024-05-01T00:00:00Z", "repeating": null}}})",
       "invalid type: null, expected a boolean"},
      {R"({"schedule": {"interval": {}}})", "missing field `interval`"},
      {R"({"schedule": {"interval": {"interval": {"hour": 256}}}})", "invalid value: integer `256`, expected u8"},
      {R"({"schedule": {"interval": {"interval": {"day": -1}}}})", "invalid value: integer `-1`, expected u8"},
      {R"({"schedule": {"interval": {"interval": 5}}})", "invalid type: integer `5`, expected struct ScheduleInterval"},
      {R"({"schedule": {"every": {"count": 1}}})", "missing field `interval`"},
      {R"({"schedule": {"every": {"interval": "day"}}})", "missing field `count`"},
      {R"({"schedule": {"every": {"interval": "day", "count": 256}}})", "invalid value: integer `256`, expected u8"},
      {R"({"schedule": {"every": {"interval": "fortnight", "count": 1}}})", "unknown every kind 'fortnight'"},
      {R"({"schedule": {"every": {"interval": "Two Weeks", "count": 1}}})", "unknown every kind 'Two Weeks'"},
      {R"({"schedule": {"every": {"interval": "M\u0130NUTE", "count": 1}}})", "unknown every kind 'M\u0130NUTE'"},
      {R"({"schedule": {"every": {"interval": 7, "count": 1}}})", "invalid type: integer `7`, expected a string"},
      // The record itself.
      {R"(null)", "invalid type: null, expected struct NotificationData"},
      {R"("hi")", "invalid type: string \"hi\", expected struct NotificationData"},
  };
  for (const Case& c : cases) {
    const auto data = decode_notification_args(json{{"options", json::parse(c.options)}}, "notify");
    // An accepted row ends the whole table here, since error() may not be read from it; a wrong
    // text below marks only its own row.
    ASSERT_FALSE(data.has_value()) << c.options;
    EXPECT_EQ(data.error(), args_error(c.detail)) << c.options;
  }
}

TEST(NotificationOptions, MissingOptionsNamesTheCommandAndKey) {
  // This detail names the command itself and gets the common prefix too, so "notify" appears twice
  // in the full message.
  const std::string missing = args_error("command notify missing required key options");
  // The key is matched by exact case, and a body that is no object at all gets the same answer as
  // an object without the key.
  for (const char* body : {R"({})", R"({"Options": {}})", R"([])", R"("options")", R"(null)"}) {
    const auto data = decode_notification_args(json::parse(body), "notify");
    ASSERT_FALSE(data.has_value()) << body;
    EXPECT_EQ(data.error(), missing) << body;
  }
}

// The positional form: twenty fields in table order; the first fifteen
// (through "iconColor") are needed, the last five may be left out.
json positional(std::size_t length) {
  // Holds 21 elements, one more than the record has fields, so that a length of 21 gives the
  // over-long case.
  const json all = json::parse(R"([7, "ch", "Title", "Body", null, null, null, null, null, false, "ping",
                                   ["line"], "icon", null, "#fff", [], {"k": 1}, true, true, true, "extra"])");
  json out = json::array();
  // The length must not exceed 21: indexing a const json array past its end is undefined.
  for (std::size_t i = 0; i < length; ++i) out.push_back(all[i]);
  return out;
}

TEST(NotificationOptions, ArrayFormBetweenFifteenAndTwentyElements) {
  for (std::size_t length : {15u, 17u, 20u}) {
    const auto data = decode_notification_data(positional(length));
    ASSERT_TRUE(data.has_value()) << length << ": " << data.error();
    EXPECT_EQ(data->id, 7);
    EXPECT_EQ(data->title, "Title");
    EXPECT_EQ(data->body, "Body");
    EXPECT_EQ(data->sound, "ping");
    EXPECT_EQ(data->icon_color, "#fff");
    EXPECT_EQ(data->silent, length == 20);  // defaults when left out
    // "extra" is the seventeenth element, so its one entry is there at lengths 17 and 20, and at
    // 15 the default empty map remains.
    EXPECT_EQ(data->extra.size(), length >= 17 ? 1u : 0u);
  }
  // One element short of what is needed. The message still names the full 20 and not the minimum
  // of 15, and has no command prefix because the inner decoder is called directly.
  EXPECT_EQ(decode_notification_data(positional(14)).error(),
            "invalid length 14, expected struct NotificationData with 20 elements");
  EXPECT_EQ(decode_notification_data(positional(0)).error(),
            "invalid length 0, expected struct NotificationData with 20 elements");
  EXPECT_EQ(decode_notification_data(positional(21)).error(), "invalid length 21, expected fewer elements in array");

  json wrong = positional(15);
  // Index 9 held false; the nulls at 4 to 8 before it are accepted, so this one alone causes the
  // refusal.
  wrong[9] = nullptr;  // groupSummary has no "none"
  EXPECT_EQ(decode_notification_data(wrong).error(), "invalid type: null, expected a boolean");
}

TEST(NotificationOptions, DeepNestingIsAnErrorNotACrash) {
  json deep = json::array();
  // Each turn wraps the array built so far in a new one, which leaves 100001 levels. Building the
  // value in code keeps the JSON parser out of it, so the limit met is the decoder's.
  for (int i = 0; i < 100000; ++i) {
    json outer = json::array();
    // Moved because a copy would walk down every level on each turn, costing quadratic time and
    // ever deeper recursion.
    outer.push_back(std::move(deep));
    deep = std::move(outer);
  }
  json options = json::object();
  options["extra"] = json::object();
  options["extra"]["deep"] = std::move(deep);
  const auto data = decode_notification_args(json{{"options", std::move(options)}}, "notify");
  ASSERT_FALSE(data.has_value());
  EXPECT_EQ(data.error(), args_error("recursion limit exceeded"));
}

}  // namespace
}  // namespace veltrano::notifications
