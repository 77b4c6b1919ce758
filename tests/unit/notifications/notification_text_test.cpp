// Title and body as they may reach the desktop: no direction overrides, no
// control characters, nothing that is not UTF-8.
#include "notifications/notification_text.h"

#include <gtest/gtest.h>

namespace veltrano::notifications {
namespace {

using namespace std::string_literals;

TEST(NotificationText, RemovesOverridesAndControlsAndRepairsWhatIsNotUtf8) {
  struct Case {
    std::string in;
    std::string title;
    std::string body;
  };
  const Case cases[] = {
      {"Lunch is ready", "Lunch is ready", "Lunch is ready"},
      {"", "", ""},
      {"🔔 Ünïcödé 中文 עברית", "🔔 Ünïcödé 中文 עברית", "🔔 Ünïcödé 中文 עברית"},
      // Right-to-left override: "exe.txt" would read as "txt.exe".
      {"file\u202Etxt.exe", "filetxt.exe", "filetxt.exe"},
      // Every embedding, override and isolate, and their terminators.
      {"\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee\u2066f\u2067g\u2068h\u2069", "abcdefgh", "abcdefgh"},
      // Direction marks only order mixed text; they stay.
      {"\u200Fשלום\u200E 1\u061C", "\u200Fשלום\u200E 1\u061C", "\u200Fשלום\u200E 1\u061C"},
      // Line breaks and tabs only in the body; a carriage return nowhere.
      {"one\ntwo\tthree\r\nfour", "onetwothreefour", "one\ntwo\tthree\nfour"},
      // A terminal escape, a bell, a backspace, DEL, NUL.
      {"\x1B[31mred\a\b\x7F"s + '\0' + "end", "[31mredend", "[31mredend"},
      // C1 controls (NEL, CSI) are characters of their own in UTF-8.
      {"a\u0085b\u009Bc", "abc", "abc"},
      // Line and paragraph separators are not controls.
      {"a\u2028b", "a\u2028b", "a\u2028b"},
      // One U+FFFD for each ill-formed sequence, as a browser decodes it.
      {"a\xFF" "b\xE2\x82" "c\xED\xA0\x80", "a\uFFFDb\uFFFDc\uFFFD\uFFFD\uFFFD", "a\uFFFDb\uFFFDc\uFFFD\uFFFD\uFFFD"},
      {"\uFFFD", "\uFFFD", "\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(displayable_title(c.in), c.title) << c.in;
    EXPECT_EQ(displayable_body(c.in), c.body) << c.in;
  }
}

}  // namespace
}  // namespace veltrano::notifications
