// ISO 8601 date-times as the "at" schedule carries them.
#include "support/datetime.h"

#include <gtest/gtest.h>

namespace veltrano::datetime {
namespace {

// Checks parse_iso8601 from three sides: the fields it reads from accepted text, the instant
// unix_seconds() computes from those fields, and the message it returns for refused text. The
// parsed DateTime keeps the clock time as written and holds the UTC offset beside it in seconds;
// only unix_seconds() combines the two. Date, time and offset must all be present, and nothing may
// follow the offset.
TEST(DateTimeParse, ReadsEveryAcceptedForm) {
  struct Case {
    const char* text;
    DateTime expected;
  };
  // A fraction belongs to the last unit written: 12.5 hours is 12:30 and 12:30.25 is 12:30:15.
  // Digits past the ninth are cut off, not rounded. An offset of -0530 is -(5 * 3600 + 30 * 60) =
  // -19800. Week 53 day 7 of 2020 lies 52 * 7 + 6 = 370 days after 30 December 2019, which is 3
  // January 2021.
  const Case cases[] = {
      // What a page's Date turns into.
      {"2024-05-01T12:34:56.789Z", {2024, 5, 1, 12, 34, 56, 789'000'000, 0}},
      {"2024-05-01T12:34:56Z", {2024, 5, 1, 12, 34, 56, 0, 0}},
      {"20240501T123456Z", {2024, 5, 1, 12, 34, 56, 0, 0}},
      {"2024-05-01T12:34:56,5+02:00", {2024, 5, 1, 12, 34, 56, 500'000'000, 7200}},
      {"2024-05-01T12:34:56.123456789123-0530", {2024, 5, 1, 12, 34, 56, 123'456'789, -19800}},
      {"2024-05-01T12:34+01", {2024, 5, 1, 12, 34, 0, 0, 3600}},
      {"2024-05-01T12Z", {2024, 5, 1, 12, 0, 0, 0, 0}},
      {"2024-05-01T12.5Z", {2024, 5, 1, 12, 30, 0, 0, 0}},
      {"2024-05-01T12:30.25Z", {2024, 5, 1, 12, 30, 15, 0, 0}},
      // Week dates: 2020-W01 starts on Monday 30 December 2019.
      {"2020-W01-1T00:00Z", {2019, 12, 30, 0, 0, 0, 0, 0}},
      {"2020W537T00:00Z", {2021, 1, 3, 0, 0, 0, 0, 0}},
      {"2024-W18-3T08:00:00Z", {2024, 5, 1, 8, 0, 0, 0, 0}},
      // Ordinal dates.
      {"2024-122T08:00:00Z", {2024, 5, 1, 8, 0, 0, 0, 0}},
      {"2024366T00:00Z", {2024, 12, 31, 0, 0, 0, 0, 0}},
      {"2024-02-29T00:00:00Z", {2024, 2, 29, 0, 0, 0, 0, 0}},
      // Expanded years, as a Date far from now writes them.
      {"+275760-09-13T00:00:00.000Z", {275760, 9, 13, 0, 0, 0, 0, 0}},
      {"-000001-01-01T00:00:00.000Z", {-1, 1, 1, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_iso8601(c.text);
    // ASSERT rather than EXPECT, because the next statement dereferences the result. The streamed
    // message is evaluated only on failure, so error() is read only when there is one.
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

TEST(DateTimeParse, TheInstantAppliesTheOffset) {
  EXPECT_EQ(parse_iso8601("1970-01-01T00:00:00Z")->unix_seconds(), 0);
  EXPECT_EQ(parse_iso8601("2024-05-01T12:34:56.789Z")->unix_seconds(), 1714566896);
  // The offset is subtracted: 14:34:56 less 7200 seconds is 12:34:56, the same instant as the line
  // above, where the .789 does not count.
  EXPECT_EQ(parse_iso8601("2024-05-01T14:34:56+02:00")->unix_seconds(), 1714566896);
  EXPECT_EQ(parse_iso8601("1969-12-31T23:59:59Z")->unix_seconds(), -1);
}

TEST(DateTimeParse, NamesThePartThatIsWrong) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Upper limits in the messages depend on the parts already read: February 2023 ends at 28, 2021
  // has 52 weeks but 2020 has 53, and 2023 has 365 days. A signed year needs six digits, so +27576
  // is refused. Hour 24 and second 60 are refused too.
  const Case cases[] = {
      {"", "the year could not be parsed"},
      {"tomorrow", "the year could not be parsed"},
      {"24-05-01T00:00Z", "the year could not be parsed"},
      {"2024-5-01T00:00Z", "the month could not be parsed"},
      {"2024-13-01T00:00Z", "month must be in the range 1..=12"},
      {"2024-00-01T00:00Z", "month must be in the range 1..=12"},
      {"2023-02-29T00:00Z", "day must be in the range 1..=28"},
      {"2024-04-31T00:00Z", "day must be in the range 1..=30"},
      {"2024-05T00:00Z", "the day could not be parsed"},
      {"2024-05-01", "expected 'T' between the date and the time"},
      {"2024-05-01 12:00Z", "expected 'T' between the date and the time"},
      {"2024-05-01T", "the hour could not be parsed"},
      {"2024-05-01T24:00Z", "hour must be in the range 0..=23"},
      {"2024-05-01T12:60Z", "minute must be in the range 0..=59"},
      {"2024-05-01T12:00:60Z", "second must be in the range 0..=59"},
      {"2024-05-01T12:0Z", "the minute could not be parsed"},
      {"2024-05-01T12:00:00.Z", "the fraction could not be parsed"},
      {"2024-05-01T12:00:00", "the UTC offset is missing"},
      {"2024-05-01T12:00:00 Z", "the UTC offset could not be parsed"},
      {"2024-05-01T12:00:00+1", "the UTC offset hour could not be parsed"},
      {"2024-05-01T12:00:00+24:00", "UTC offset hour must be in the range 0..=23"},
      {"2024-05-01T12:00:00+02:7", "the UTC offset minute could not be parsed"},
      {"2024-05-01T12:00:00Zjunk", "unexpected trailing characters after the date-time"},
      {"2024-05-01T12:00:00.000Z\n", "unexpected trailing characters after the date-time"},
      {"2021-W53-1T00:00Z", "week must be in the range 1..=52"},
      {"2020-W00-1T00:00Z", "week must be in the range 1..=53"},
      {"2020-W01-8T00:00Z", "weekday must be in the range 1..=7"},
      {"2020-W01T00:00Z", "the weekday could not be parsed"},
      {"2023-366T00:00Z", "day of the year must be in the range 1..=365"},
      {"+27576-09-13T00:00Z", "the year could not be parsed"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_iso8601(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed.error(), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace veltrano::datetime
