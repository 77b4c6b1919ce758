#pragma once
// Conformance cases this parser is known not to pass, each with the reason.
// A listed case is skipped with its reason shown; if it starts to pass, its
// test fails so that the entry gets removed. Nothing else is excused.
#include <string_view>
#include <vector>

namespace veltrano::url::testing {

struct KnownFailure {
  std::string_view data_file;  // e.g. "toascii.json"
  std::string_view input;      // the case's input (or new value, for setters)
  std::string_view reason;
};

inline const std::vector<KnownFailure>& known_failures() {
  // ICU 72, the ICU of this platform, carries the UTS #46 mapping table of
  // Unicode 15.0; these cases expect the table of a later Unicode version.
  static const std::vector<KnownFailure> list = {
      {"toascii.json", "look\u180Eout.net",
       "U+180E MONGOLIAN VOWEL SEPARATOR is disallowed in ICU 72's IDNA table; later tables ignore it"},
      {"toascii.json", "look\u206Bout.net",
       "U+206B ACTIVATE SYMMETRIC SWAPPING is disallowed in ICU 72's IDNA table; later tables ignore it"},
      {"toascii.json", "\u04C0.com",
       "U+04C0 CYRILLIC LETTER PALOCHKA is disallowed in ICU 72's IDNA table; later tables map it to U+04CF"},
      {"toascii.json", "\U0002F868.com",
       "U+2F868 CJK COMPATIBILITY IDEOGRAPH is disallowed in ICU 72's IDNA table; later tables map it to U+36FC"},
      {"toascii.json", "\u2183.com",
       "U+2183 ROMAN NUMERAL REVERSED ONE HUNDRED is disallowed in ICU 72's IDNA table; later tables map it to U+2184"},
      {"toascii.json", "\u1E9E.com",
       "ICU 72's IDNA table maps U+1E9E CAPITAL SHARP S to \"ss\"; later tables map it to U+00DF"},
      {"toascii.json", "\u1E9E.foo.com",
       "ICU 72's IDNA table maps U+1E9E CAPITAL SHARP S to \"ss\"; later tables map it to U+00DF"},
  };
  return list;
}

inline const KnownFailure* find_known_failure(std::string_view data_file, std::string_view input) {
  for (const auto& entry : known_failures())
    if (entry.data_file == data_file && entry.input == input) return &entry;
  return nullptr;
}

}  // namespace veltrano::url::testing
