#pragma once
// Reads an ECMAScript regular expression written for the "v" flag (Unicode
// sets mode), checks it against that grammar, and writes a PCRE2 pattern that
// matches the same strings with the same capture numbering.
//
// What the translation covers: the whole v-mode grammar (alternatives,
// quantifiers including {n,m} and lazy forms, capturing, named and
// non-capturing groups, lookahead and lookbehind, back references by number
// and by name, the i/m/s group modifiers, every character escape, \d \s \w and
// their negations, \p{...} and \P{...} with exact property names, nested
// classes with union, intersection (&&), subtraction (--), \q{...} strings and
// properties of strings). Classes are evaluated to explicit sets so that \d,
// \s, \w, "." and ^/$ keep their JavaScript meaning under PCRE2.
//
// NOTE: known departures, all in corners URL patterns do not reach:
// - lookbehinds must have a fixed length per alternative (PCRE2 refuses
//   others, and the pattern is reported as an error);
// - captures are corrected (see CaptureFixup) only where the quantified
//   atom is itself a capturing group: inside a quantified non-capturing
//   group, a capture may keep a value from an earlier or an empty iteration;
// - quantifier bounds above 65535 are refused;
// - a group name may not be used twice, even in different alternatives.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "urlpattern/regex_error.h"

namespace veltrano::regex {

// A capturing group with a quantifier, whose captures PCRE2 reports
// differently from JavaScript; the matcher corrects them after each match.
struct CaptureFixup {
  std::size_t group = 0;        // the quantified group
  std::size_t last_nested = 0;  // the last group inside it (== group if none)
  // "?" or {0,1}: JavaScript does not take an iteration that matches
  // nothing, so an empty capture there means the group did not take part.
  bool optional_once = false;
  // More than one iteration: JavaScript clears the nested captures at each
  // iteration, so one left over from an earlier iteration is unset.
  bool repeated = false;
};

struct Translation {
  std::string pattern;  // PCRE2 syntax, for PCRE2_UTF
  std::size_t group_count = 0;
  std::vector<CaptureFixup> fixups;  // in group order
};

// `source` is the pattern text as UTF-8 (without slashes or flags).
// `ignore_case` is the "i" flag. The message of a SyntaxError names the
// problem only; the caller adds the pattern.
std::expected<Translation, SyntaxError> translate(std::string_view source, bool ignore_case);

}  // namespace veltrano::regex
