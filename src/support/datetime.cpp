/*
 * Parses an ISO 8601 date-time into its fields and converts such fields to Unix seconds.
 * parse_iso8601 runs one Reader, a cursor over the text, through the date, the 'T', the time and
 * the offset in that order; the steps consume their part and check its range, and the first
 * failure ends the parse with a message. Week and ordinal dates are turned into a day count and
 * then back into year, month and day, so the result has one form whichever was written.
 */
#include "support/datetime.h"

#include <optional>

namespace veltrano::datetime {
namespace {

// Every text a caller can see.
namespace messages {
std::string unreadable(std::string_view part) { return "the " + std::string(part) + " could not be parsed"; }
std::string out_of_range(std::string_view part, std::int64_t min, std::int64_t max) {
  return std::string(part) + " must be in the range " + std::to_string(min) + "..=" + std::to_string(max);
}
constexpr std::string_view missing_separator = "expected 'T' between the date and the time";
constexpr std::string_view missing_offset = "the UTC offset is missing";
constexpr std::string_view trailing = "unexpected trailing characters after the date-time";
}  // namespace messages

using Error = std::unexpected<std::string>;

// Days since 1970-01-01 of a proleptic Gregorian date (any year).
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // January and February count as months of the previous year, so the leap day falls at the end of
  // the counted year and does not shift the start of any month.
  year -= month <= 2;
  // Division truncates towards zero, so negative years are moved down first: -1 gives era -1, and
  // year_of_era stays within 0..399.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // For 1970-01-01 the counted year is 1969: era 4 and day_of_era 135080 make 4 * 146097 + 135080
  // = 719468, so the result is 0.
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// The inverse of days_from_civil, with the same years starting in March and the same eras of 400
// years.
CivilDate civil_from_days(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146097);
  // Taking out the leap days first lets the rest divide evenly by 365. On the last day of an era,
  // 146096, the sum is 145999 and the year 399; without the last term it would come out as 400.
  const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned shifted_month = (5 * day_of_year + 2) / 153;
  const unsigned day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const unsigned month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  return {static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2), month, day};
}

bool is_leap(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// `month` must be 1..12, as it indexes the table; calendar_date checks it before calling.
unsigned days_in_month(std::int64_t year, unsigned month) {
  constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

// 1 = Monday ... 7 = Sunday.
unsigned iso_weekday(std::int64_t days_since_epoch) {
  const std::int64_t shifted = (days_since_epoch + 3) % 7;  // 1970-01-01 was a Thursday
  // The remainder is negative for days well before the epoch: day -4 gives -1, which becomes 6 and
  // so Sunday.
  return static_cast<unsigned>(shifted < 0 ? shifted + 7 : shifted) + 1;
}

// Days since the epoch of the Monday that starts week 1: the week holding
// the year's first Thursday, which is also the week holding 4 January.
std::int64_t first_iso_monday(std::int64_t year) {
  const std::int64_t january_4 = days_from_civil(year, 1, 4);
  return january_4 - (iso_weekday(january_4) - 1);
}

// The two Mondays lie 364 or 371 days apart, which gives 52 or 53 weeks; 2020 has 53.
unsigned weeks_in_year(std::int64_t year) {
  return static_cast<unsigned>((first_iso_monday(year + 1) - first_iso_monday(year)) / 7);
}

// A cursor over text it does not own, so that text must outlive it. The reading methods move the
// position only when they succeed.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  std::optional<char> peek(std::size_t ahead = 0) const {
    if (pos_ + ahead >= text_.size()) return std::nullopt;
    return text_[pos_ + ahead];
  }
  bool take(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  std::size_t digits_ahead() const {
    std::size_t n = 0;
    while (pos_ + n < text_.size() && is_digit(text_[pos_ + n])) ++n;
    return n;
  }
  // Exactly `count` digits, or nothing (and nothing consumed).
  std::optional<std::int64_t> number(std::size_t count) {
    if (pos_ + count > text_.size()) return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = text_[pos_ + i];
      if (!is_digit(c)) return std::nullopt;
      value = value * 10 + (c - '0');
    }
    pos_ += count;
    return value;
  }
  // Every digit ahead, as a fraction in nanoseconds (digits after the ninth
  // are read and dropped).
  std::optional<std::int64_t> fraction_nanoseconds() {
    const std::size_t count = digits_ahead();
    if (count == 0) return std::nullopt;
    std::int64_t value = 0;
    // Short fractions are padded with zeros on the right, so "5" gives 500000000.
    for (std::size_t i = 0; i < 9; ++i) value = value * 10 + (i < count ? text_[pos_ + i] - '0' : 0);
    pos_ += count;
    return value;
  }

 private:
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::expected<void, std::string> check(std::string_view part, std::int64_t value, std::int64_t min,
                                       std::int64_t max) {
  if (value < min || value > max) return Error(messages::out_of_range(part, min, max));
  return {};
}

std::expected<std::int64_t, std::string> read_year(Reader& in) {
  if (in.peek() == '+' || in.peek() == '-') {
    const bool negative = in.peek() == '-';
    in.take(*in.peek());
    // After a sign exactly six digits are needed, so "+2024-05-01" is refused at the year.
    const auto year = in.number(6);
    if (!year) return Error(messages::unreadable("year"));
    return negative ? -*year : *year;
  }
  const auto year = in.number(4);
  if (!year) return Error(messages::unreadable("year"));
  return *year;
}

std::expected<CivilDate, std::string> week_date(Reader& in, std::int64_t year, bool extended) {
  in.take('W');
  const auto week = in.number(2);
  if (!week) return Error(messages::unreadable("week"));
  // The upper limit depends on the year: week 53 passes for 2020 and is refused for 2021.
  if (auto ok = check("week", *week, 1, weeks_in_year(year)); !ok) return Error(ok.error());
  if (extended && !in.take('-')) return Error(messages::unreadable("weekday"));
  const auto weekday = in.number(1);
  if (!weekday) return Error(messages::unreadable("weekday"));
  if (auto ok = check("weekday", *weekday, 1, 7); !ok) return Error(ok.error());
  // The day may fall in a neighbouring year: 2020-W01-1 becomes 2019-12-30, so the year that was
  // read cannot simply be kept.
  return civil_from_days(first_iso_monday(year) + (*week - 1) * 7 + (*weekday - 1));
}

std::expected<CivilDate, std::string> ordinal_date(Reader& in, std::int64_t year) {
  const auto ordinal = in.number(3);
  if (!ordinal) return Error(messages::unreadable("day of the year"));
  if (auto ok = check("day of the year", *ordinal, 1, is_leap(year) ? 366 : 365); !ok) return Error(ok.error());
  // Day 60 of 2024 lies 59 days after 1 January, which is 29 February.
  return civil_from_days(days_from_civil(year, 1, 1) + *ordinal - 1);
}

std::expected<CivilDate, std::string> calendar_date(Reader& in, std::int64_t year, bool extended) {
  const auto month = in.number(2);
  if (!month) return Error(messages::unreadable("month"));
  if (auto ok = check("month", *month, 1, 12); !ok) return Error(ok.error());
  if (extended && !in.take('-')) return Error(messages::unreadable("day"));
  const auto day = in.number(2);
  if (!day) return Error(messages::unreadable("day"));
  const auto last = days_in_month(year, static_cast<unsigned>(*month));
  if (auto ok = check("day", *day, 1, last); !ok) return Error(ok.error());
  return CivilDate{year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)};
}

std::expected<CivilDate, std::string> read_date(Reader& in) {
  const auto year = read_year(in);
  if (!year) return Error(year.error());
  // The dash after the year settles the form for the rest of the date: with it, week_date and
  // calendar_date demand a second dash; without it, they expect the digits to follow directly.
  const bool extended = in.take('-');
  if (in.peek() == 'W') return week_date(in, *year, extended);
  // Three digits are an ordinal day (DDD); month and day take four (MMDD)
  // or two and two (MM-DD).
  if (in.digits_ahead() == 3) return ordinal_date(in, *year);
  return calendar_date(in, *year, extended);
}

struct TimeOfDay {
  std::int64_t hour = 0;
  std::int64_t minute = 0;
  std::int64_t second = 0;
  std::int64_t nanosecond = 0;
};

std::expected<TimeOfDay, std::string> read_time(Reader& in) {
  TimeOfDay time;
  const auto hour = in.number(2);
  if (!hour) return Error(messages::unreadable("hour"));
  if (auto ok = check("hour", *hour, 0, 23); !ok) return Error(ok.error());
  time.hour = *hour;

  // How many nanoseconds one unit of the last part given is worth.
  std::int64_t last_unit = 3'600'000'000'000;
  const bool extended = in.take(':');
  if (extended || in.digits_ahead() >= 2) {
    const auto minute = in.number(2);
    if (!minute) return Error(messages::unreadable("minute"));
    if (auto ok = check("minute", *minute, 0, 59); !ok) return Error(ok.error());
    time.minute = *minute;
    last_unit = 60'000'000'000;
    // The first colon decides how seconds are found: after it they need another colon, without it
    // two more digits. The "45" in "12:3045" is therefore left for read_offset, which refuses it.
    if (extended ? in.take(':') : in.digits_ahead() >= 2) {
      const auto second = in.number(2);
      if (!second) return Error(messages::unreadable("second"));
      if (auto ok = check("second", *second, 0, 59); !ok) return Error(ok.error());
      time.second = *second;
      last_unit = 1'000'000'000;
    }
  }

  if (in.take('.') || in.take(',')) {
    const auto fraction = in.fraction_nanoseconds();
    if (!fraction) return Error(messages::unreadable("fraction"));
    // A fraction of an hour or a minute spills into the smaller parts.
    std::int64_t extra = *fraction * (last_unit / 1'000'000'000);
    // For "12.5" the extra is 500000000 * 3600 = 1.8e12 nanoseconds, or 30 minutes. The fraction
    // is less than one unit of the last part given, so no smaller part reaches 60.
    time.minute += extra / 60'000'000'000;
    extra %= 60'000'000'000;
    time.second += extra / 1'000'000'000;
    time.nanosecond = extra % 1'000'000'000;
  }
  return time;
}

std::expected<std::int32_t, std::string> read_offset(Reader& in) {
  if (in.at_end()) return Error(std::string(messages::missing_offset));
  if (in.take('Z')) return 0;
  const auto sign = in.peek();
  if (sign != '+' && sign != '-') return Error(messages::unreadable("UTC offset"));
  in.take(*sign);
  const auto hours = in.number(2);
  if (!hours) return Error(messages::unreadable("UTC offset hour"));
  if (auto ok = check("UTC offset hour", *hours, 0, 23); !ok) return Error(ok.error());
  std::int64_t minutes = 0;
  // A colon or any digit after the hours commits to two minute digits, so "+055" fails as an
  // unreadable minute and not as trailing text.
  if (in.take(':') || in.digits_ahead() > 0) {
    const auto read = in.number(2);
    if (!read) return Error(messages::unreadable("UTC offset minute"));
    if (auto ok = check("UTC offset minute", *read, 0, 59); !ok) return Error(ok.error());
    minutes = *read;
  }
  const auto seconds = static_cast<std::int32_t>(*hours * 3600 + minutes * 60);
  return sign == '-' ? -seconds : seconds;
}

}  // namespace

std::int64_t DateTime::unix_seconds() const {
  // A positive offset means local time is ahead of UTC, so it is subtracted: 01:00 at +01:00 on
  // 1970-01-01 gives 0. Nanoseconds do not count.
  return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset_seconds;
}

std::expected<DateTime, std::string> parse_iso8601(std::string_view text) {
  Reader in(text);
  const auto date = read_date(in);
  if (!date) return Error(date.error());
  if (!in.take('T')) return Error(std::string(messages::missing_separator));
  const auto time = read_time(in);
  if (!time) return Error(time.error());
  const auto offset = read_offset(in);
  if (!offset) return Error(offset.error());
  if (!in.at_end()) return Error(std::string(messages::trailing));

  DateTime out;
  // The narrowing casts lose nothing: the year was read from at most six digits, and the other
  // parts have passed their range checks.
  out.year = static_cast<std::int32_t>(date->year);
  out.month = static_cast<std::uint8_t>(date->month);
  out.day = static_cast<std::uint8_t>(date->day);
  out.hour = static_cast<std::uint8_t>(time->hour);
  out.minute = static_cast<std::uint8_t>(time->minute);
  out.second = static_cast<std::uint8_t>(time->second);
  out.nanosecond = static_cast<std::uint32_t>(time->nanosecond);
  out.offset_seconds = *offset;
  return out;
}

}  // namespace veltrano::datetime
