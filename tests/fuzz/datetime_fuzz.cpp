// Fuzzes the ISO 8601 date-time reader.
//
// Checked: an accepted text gives a real calendar date and time of day, and
// the same value written in the extended form reads back equal; a refusal
// names what was wrong.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz_target.h"
#include "support/datetime.h"

namespace veltrano::fuzz {
namespace {

bool leap(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

unsigned days_in(std::int64_t year, unsigned month) {
  constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : days[month - 1];
}

// "YYYY-MM-DDThh:mm:ss.nnnnnnnnn+hh:mm", with a sign and six digits for a
// year outside 0..9999.
std::string extended_form(const datetime::DateTime& t) {
  char text[64];
  const int year_digits = t.year >= 0 && t.year <= 9999 ? 4 : 6;
  const char* year_sign = year_digits == 4 ? "" : (t.year < 0 ? "-" : "+");
  const int offset = std::abs(t.offset_seconds);
  std::snprintf(text, sizeof text, "%s%0*d-%02u-%02uT%02u:%02u:%02u.%09u%c%02d:%02d", year_sign, year_digits,
                std::abs(t.year), t.month, t.day, t.hour, t.minute, t.second, t.nanosecond,
                t.offset_seconds < 0 ? '-' : '+', offset / 3600, offset / 60 % 60);
  return text;
}

}  // namespace

std::vector<std::string> seeds() {
  return {"2024-05-01T12:34:56.789Z", "20240501T123456,5+0530", "2020-W53-7T23:59:59.999999999-23:59",
          "2021W011T00Z",           "2024-366T12.5Z",          "2023-060T12:30.25+01",
          "+275760-09-13T00:00:00.000Z", "-271821-04-20T00:00:00Z", "-000001-W52-1T00:00:00Z",
          "2024-02-30T00:00:00Z",   "2024-05-01 12:00:00Z",    "2024-05-01T24:00:00Z"};
}

std::vector<std::string> dictionary() {
  return {"T", "Z", "W", "-", "+", ":", ".", ",", "00", "01", "12", "23", "24", "29", "31", "53", "59", "60", "366",
          "0000", "9999", "999999", "000000", "1970", "2000", "2100", "999999999999"};
}

}  // namespace veltrano::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrano;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = datetime::parse_iso8601(text);
  if (!parsed) {
    fuzz::check(!parsed.error().empty());
    return 0;
  }
  const datetime::DateTime& t = *parsed;
  fuzz::check(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= fuzz::days_in(t.year, t.month));
  fuzz::check(t.hour < 24 && t.minute < 60 && t.second < 60 && t.nanosecond < 1'000'000'000);
  fuzz::check(t.offset_seconds > -24 * 3600 && t.offset_seconds < 24 * 3600 && t.offset_seconds % 60 == 0);
  (void)t.unix_seconds();
  // A week date near the turn of the year can fall in the year before
  // -999999 or after 999999, which no six-digit year can write.
  if (t.year < -999999 || t.year > 999999) return 0;
  const auto again = datetime::parse_iso8601(fuzz::extended_form(t));
  fuzz::check(again.has_value() && *again == t);
  return 0;
}
