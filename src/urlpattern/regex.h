#pragma once
// Regular expressions with JavaScript's syntax and meaning (the "v" flag, and
// "i" on request), as URL patterns need them, run by PCRE2.
//
// Why PCRE2 (libpcre2-8, JIT compiled) and not std::regex's ECMAScript mode:
// - std::regex works on bytes, not code points: "." takes one byte of a
//   multi-byte character, classes cannot hold non-ASCII ranges, and it
//   knows neither \u{...}, \p{...}, lookbehind, named groups nor the v-mode
//   set operations;
// - std::regex matches by recursion, so long subjects can overflow the
//   stack, and it is slow: bench_urlpattern (EngineMatch) measured typical
//   component expressions at 150-600 ns per match with std::regex, 80-370 ns
//   with PCRE2's interpreter and 35-55 ns with PCRE2's JIT (CPU time; a
//   compile takes 5-17 us with the JIT, 1-36 us with std::regex);
// - PCRE2 with PCRE2_UTF works on code points of UTF-8 text, offers
//   lookbehind, back references that match empty when unset
//   (PCRE2_MATCH_UNSET_BACKREF, as in JavaScript) and a JIT.
// PCRE2's own syntax differs from JavaScript's in many places (\d, \s, \w,
// "." and "$" mean other things; PCRE2 accepts (?R), \H and other forms that
// JavaScript rejects; PCRE2 10.42 has no class set operations), so patterns
// are never handed to it as written: regex_translate.h checks them against
// the JavaScript grammar and rewrites them. Its header lists what is
// supported and the few known departures.
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "urlpattern/regex_error.h"

namespace veltrano::regex {

struct Flags {
  bool ignore_case = false;  // the "i" flag
};

// One match: [0] is the matched text, [n] the n-th capture group, nullopt for
// a group that did not take part. Views into the subject.
using Captures = std::vector<std::optional<std::string_view>>;

class Regex {
 public:
  // Whether to spend the JIT's compile time (a few microseconds) to make
  // every match several times faster; an expression compiled only to be
  // validated, or matched rarely, can do without.
  enum class Jit { kCompile, kSkip };

  // Compiles a JavaScript pattern (the text between the slashes) as if the
  // "v" flag, and "i" if asked, were given.
  static std::expected<Regex, SyntaxError> compile(std::string_view pattern, Flags flags = {},
                                                   Jit jit = Jit::kCompile);

  std::size_t group_count() const;

  // JavaScript's exec() from index 0 on a UTF-8 subject: the first match
  // anywhere in it. Subjects that are not well-formed UTF-8 never match.
  bool search(std::string_view subject) const;
  bool search(std::string_view subject, Captures& captures) const;

  // The PCRE2 pattern the JavaScript one became, for diagnostics.
  const std::string& translated() const;

 private:
  struct Compiled;
  explicit Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace veltrano::regex
