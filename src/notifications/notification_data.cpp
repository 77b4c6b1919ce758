/*
 * Reads the page's notification record from JSON. Each record type has a table that pairs a key
 * with a member and a reader for its value, and the json_decode helpers run the table over the
 * input. Readers nest: the table of the notification names the readers for schedules and
 * attachments, which run tables of their own. A reader gives back either a value or an error text,
 * which travels up to the caller. Calls from the bridge enter through decode_notification_args,
 * which applies decode_notification_data to the "options" argument.
 */
#include "notifications/notification_data.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <random>

#include "support/json_decode.h"

namespace veltrano::notifications {
namespace {

namespace jd = json_decode;
using jd::Json;
template <class T>
using Result = jd::Result<T>;

constexpr std::string_view options_key = "options";

// The default id: any 32-bit value, from a generator per thread seeded by
// the operating system. Nothing reads it in this shell.
std::int32_t random_id() {
  // Seeded once per thread, on its first call; since no two threads share a generator, no lock is
  // needed.
  thread_local std::mt19937 generator{std::random_device{}()};
  // The generator yields unsigned 32-bit values, so the upper half becomes negative: 4294967295
  // turns into -1.
  return static_cast<std::int32_t>(generator());
}

// Full Unicode lower-casing without a locale's special rules, so "TwoWeeks"
// and "TWOWEEKS" both name the two-week unit.
std::string lower_case(const std::string& text) {
  std::string out;
  // The root locale is named because toLower() without one follows the default locale: under
  // Turkish rules the "I" of "MINUTE" would become a dotless letter and miss "minute".
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

Result<ScheduleEvery> schedule_every(const Json& value) {
  auto text = jd::string_value(value);
  if (!text) return std::unexpected(std::move(text.error()));
  // The names must be in lower case, since they are compared with lowered text. The two-week unit
  // has no separator, so "two_weeks" is refused.
  static constexpr std::array<std::pair<std::string_view, ScheduleEvery>, 8> units{{
      {"year", ScheduleEvery::year},
      {"month", ScheduleEvery::month},
      {"twoweeks", ScheduleEvery::two_weeks},
      {"week", ScheduleEvery::week},
      {"day", ScheduleEvery::day},
      {"hour", ScheduleEvery::hour},
      {"minute", ScheduleEvery::minute},
      {"second", ScheduleEvery::second},
  }};
  const std::string lowered = lower_case(*text);
  for (const auto& [name, unit] : units) {
    if (lowered == name) return unit;
  }
  // Quotes the text as the page sent it, not the lowered copy.
  return std::unexpected("unknown every kind '" + *text + "'");
}

Result<datetime::DateTime> date_time(const Json& value) {
  // The type is checked first because get_ref throws on a value that is not a string, while
  // readers here report errors by returning them.
  if (!value.is_string()) return std::unexpected(jd::invalid_type(jd::describe(value), "an ISO 8601 date and time"));
  return datetime::parse_iso8601(value.get_ref<const std::string&>());
}

Result<url::Url> absolute_url(const Json& value) {
  if (!value.is_string()) return std::unexpected(jd::invalid_type(jd::describe(value), "a string representing a URL"));
  auto parsed = url::parse(value.get_ref<const std::string&>());
  // Only the message of the URL error is kept, because a reader's error is plain text.
  if (!parsed) return std::unexpected(std::move(parsed.error().message));
  return std::move(*parsed);
}

// The table is built on the first call and then shared; a static local is initialised once even
// when threads race, and the returned reference stays valid. The other table functions work the
// same way. The order of the rows matters, as a record may also arrive as an array read by
// position.
const jd::RecordSpec<ScheduleInterval>& schedule_interval_spec() {
  using R = ScheduleInterval;
  static const jd::RecordSpec<R> spec{
      "ScheduleInterval",
      {
          jd::optional_field("year", &R::year, jd::u8_value),
          jd::optional_field("month", &R::month, jd::u8_value),
          jd::optional_field("day", &R::day, jd::u8_value),
          jd::optional_field("weekday", &R::weekday, jd::u8_value),
          jd::optional_field("hour", &R::hour, jd::u8_value),
          jd::optional_field("minute", &R::minute, jd::u8_value),
          jd::optional_field("second", &R::second, jd::u8_value),
      },
      7,
  };
  return spec;
}

Result<ScheduleInterval> schedule_interval(const Json& value) {
  return jd::decode_record(schedule_interval_spec(), value);
}

// A point in time: only `date` must be given, and both flags are false when left out.
const jd::RecordSpec<Schedule::At>& at_spec() {
  using R = Schedule::At;
  static const jd::RecordSpec<R> spec{
      "At",
      {
          jd::required_field("date", &R::date, date_time),
          jd::defaulted_field("repeating", &R::repeating, jd::boolean_value),
          jd::defaulted_field("allowWhileIdle", &R::allow_while_idle, jd::boolean_value),
      },
  };
  return spec;
}

// Here "interval" holds a record of calendar fields, whereas the "every" form uses the same key
// for the name of a unit.
const jd::RecordSpec<Schedule::Interval>& interval_spec() {
  using R = Schedule::Interval;
  static const jd::RecordSpec<R> spec{
      "Interval",
      {
          jd::required_field("interval", &R::interval, schedule_interval),
          jd::defaulted_field("allowWhileIdle", &R::allow_while_idle, jd::boolean_value),
      },
  };
  return spec;
}

// Unit and count are both required, so the defaults in Schedule::Every do not stand in for missing
// keys. A body such as {"interval": "Day", "count": 2} means every two days.
const jd::RecordSpec<Schedule::Every>& every_spec() {
  using R = Schedule::Every;
  static const jd::RecordSpec<R> spec{
      "Every",
      {
          jd::required_field("interval", &R::interval, schedule_every),
          jd::required_field("count", &R::count, jd::u8_value),
          jd::defaulted_field("allowWhileIdle", &R::allow_while_idle, jd::boolean_value),
      },
  };
  return spec;
}

// Decodes the body of one form and wraps it in a Schedule. The type of the decoded struct selects
// the variant alternative, so the forms can share this code as long as their types differ.
template <class Form>
Result<Schedule> schedule_form(const jd::RecordSpec<Form>& spec, const Json& body) {
  auto form = jd::decode_form_body(spec, body);
  if (!form) return std::unexpected(std::move(form.error()));
  return Schedule{std::move(*form)};
}

// The single key of the object picks the row, and its value becomes the body: {"every": {...}} is
// read with every_spec. A new form needs a row here as well as an alternative in Schedule::form.
Result<Schedule> schedule(const Json& value) {
  static const std::array<jd::Form<Schedule>, 3> forms{{
      {"at", [](const Json& body) { return schedule_form(at_spec(), body); }},
      {"interval", [](const Json& body) { return schedule_form(interval_spec(), body); }},
      {"every", [](const Json& body) { return schedule_form(every_spec(), body); }},
  }};
  return jd::decode_tagged<Schedule>(forms, value);
}

const jd::RecordSpec<Attachment>& attachment_spec() {
  using R = Attachment;
  static const jd::RecordSpec<R> spec{
      "Attachment",
      {
          jd::required_field("id", &R::id, jd::string_value),
          jd::required_field("url", &R::url, absolute_url),
      },
      2,
  };
  return spec;
}

// Gives the record the shape of a plain reader, so that sequence_of can apply it to the elements
// of "attachments".
Result<Attachment> attachment(const Json& value) { return jd::decode_record(attachment_spec(), value); }

// The twenty fields in their positional order.
const jd::RecordSpec<NotificationData>& notification_data_spec() {
  using R = NotificationData;
  // The default id is passed as a function rather than a value: this table is built once, so a
  // value would give every notification without an id the same one. The closing 15 is the shortest
  // array accepted, ending at "iconColor"; the five fields behind it are all defaulted ones, so a
  // shorter array still yields a complete record. Adding or moving a row changes what the
  // positions mean.
  static const jd::RecordSpec<R> spec{
      "NotificationData",
      {
          jd::defaulted_field<R, std::int32_t>("id", &R::id, jd::i32_value, random_id),
          jd::optional_field("channelId", &R::channel_id, jd::string_value),
          jd::optional_field("title", &R::title, jd::string_value),
          jd::optional_field("body", &R::body, jd::string_value),
          jd::optional_field("schedule", &R::schedule, schedule),
          jd::optional_field("largeBody", &R::large_body, jd::string_value),
          jd::optional_field("summary", &R::summary, jd::string_value),
          jd::optional_field("actionTypeId", &R::action_type_id, jd::string_value),
          jd::optional_field("group", &R::group, jd::string_value),
          jd::defaulted_field("groupSummary", &R::group_summary, jd::boolean_value),
          jd::optional_field("sound", &R::sound, jd::string_value),
          jd::defaulted_field("inboxLines", &R::inbox_lines, jd::sequence_of(jd::string_value)),
          jd::optional_field("icon", &R::icon, jd::string_value),
          jd::optional_field("largeIcon", &R::large_icon, jd::string_value),
          jd::optional_field("iconColor", &R::icon_color, jd::string_value),
          jd::defaulted_field("attachments", &R::attachments, jd::sequence_of(attachment)),
          jd::defaulted_field("extra", &R::extra, jd::map_of_any),
          jd::defaulted_field("ongoing", &R::ongoing, jd::boolean_value),
          jd::defaulted_field("autoCancel", &R::auto_cancel, jd::boolean_value),
          jd::defaulted_field("silent", &R::silent, jd::boolean_value),
      },
      15,
  };
  return spec;
}

}  // namespace

std::expected<NotificationData, std::string> decode_notification_data(const nlohmann::json& value) {
  return jd::decode_record(notification_data_spec(), value);
}

std::expected<NotificationData, std::string> decode_notification_args(const nlohmann::json& body,
                                                                      std::string_view command) {
  // The command and key names are passed along for the error text, which tells the page which
  // argument of which command was wrong.
  return jd::command_argument(body, command, options_key, decode_notification_data);
}

}  // namespace veltrano::notifications
