#pragma once
// The page's record of one notification, as the "notify" command receives it
// in its "options" argument, and how it is read from JSON.
//
// Every field is checked for its type even when the shell ignores it, so a
// badly formed field fails the whole call. Keys the record does not know are
// ignored. The record may also arrive as an array holding the fields in the
// order below: at least the first fifteen (through "iconColor"), at most all
// twenty.
#include <cstdint>
#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/datetime.h"
#include "url/url.h"

namespace veltrano::notifications {

// The repeat unit of an "every" schedule.
enum class ScheduleEvery { year, month, two_weeks, week, day, hour, minute, second };

// Calendar fields of an "interval" schedule; unset when absent or null.
struct ScheduleInterval {
  std::optional<std::uint8_t> year;
  std::optional<std::uint8_t> month;
  std::optional<std::uint8_t> day;
  std::optional<std::uint8_t> weekday;
  std::optional<std::uint8_t> hour;
  std::optional<std::uint8_t> minute;
  std::optional<std::uint8_t> second;
};

// When a notification should be shown: an object with one key naming the
// form. This shell shows every notification at once; the schedule is read
// only to refuse a malformed one.
struct Schedule {
  struct At {
    datetime::DateTime date;
    bool repeating = false;
    bool allow_while_idle = false;
  };
  struct Interval {
    ScheduleInterval interval;
    bool allow_while_idle = false;
  };
  struct Every {
    ScheduleEvery interval = ScheduleEvery::day;
    std::uint8_t count = 0;
    bool allow_while_idle = false;
  };
  std::variant<At, Interval, Every> form;
};

struct Attachment {
  std::string id;
  url::Url url;  // absolute
};

struct NotificationData {
  std::int32_t id = 0;  // a random value when absent
  std::optional<std::string> channel_id;
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<Schedule> schedule;
  std::optional<std::string> large_body;
  std::optional<std::string> summary;
  std::optional<std::string> action_type_id;
  std::optional<std::string> group;
  bool group_summary = false;
  std::optional<std::string> sound;
  std::vector<std::string> inbox_lines;
  std::optional<std::string> icon;
  std::optional<std::string> large_icon;
  std::optional<std::string> icon_color;
  std::vector<Attachment> attachments;
  std::map<std::string, nlohmann::json> extra;
  bool ongoing = false;
  bool auto_cancel = false;
  bool silent = false;
};

// Reads one record (an object or the positional array). The error is the
// reader's detail text, such as "invalid type: null, expected a boolean".
std::expected<NotificationData, std::string> decode_notification_data(const nlohmann::json& value);

// Reads the "options" argument of `command` from the bridge's argument
// object. The error is the full text the page receives:
// "invalid args `options` for command `notify`: <detail>".
std::expected<NotificationData, std::string> decode_notification_args(const nlohmann::json& body,
                                                                      std::string_view command);

}  // namespace veltrano::notifications
