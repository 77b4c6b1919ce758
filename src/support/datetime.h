#pragma once
// ISO 8601 date and time of day with a UTC offset, as a page's Date turns
// into JSON ("2024-05-01T12:34:56.789Z").
//
// Accepted, in the extended (with separators) or the basic form:
//   date    YYYY-MM-DD | YYYY-Www-D (week date) | YYYY-DDD (ordinal date);
//           the year may be expanded to a sign and six digits (+275760)
//   "T"
//   time    hh[:mm[:ss]] with an optional fraction ("." or ",") on the last
//           part given, so 12.5 is half past twelve
//   offset  "Z" | +hh | -hh | ±hh:mm | ±hhmm
// The date and the time each choose their own form; nothing may follow.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace veltrano::datetime {

struct DateTime {
  std::int32_t year = 1970;
  std::uint8_t month = 1;  // 1..12
  std::uint8_t day = 1;    // 1..31
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint32_t nanosecond = 0;
  std::int32_t offset_seconds = 0;  // east of UTC

  // Seconds since 1970-01-01T00:00:00Z (the instant, offset applied).
  std::int64_t unix_seconds() const;

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Reads one date-time; the error names the first part that is wrong, for
// example "the month could not be parsed" or "day must be in the range 1..=30".
std::expected<DateTime, std::string> parse_iso8601(std::string_view text);

}  // namespace veltrano::datetime
