#pragma once
// The value of an ECMAScript character class in Unicode-sets mode: a set of
// code points plus a set of strings (from \q{...} and properties of strings).
// Classes are evaluated here rather than handed to PCRE2 as written because
// PCRE2 has no set intersection or subtraction and because several escapes
// (\d, \s, \w, \p{...}) mean different things in the two dialects.
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <unicode/uniset.h>

namespace veltrano::regex {

// A PCRE2 (UTF mode) atom matching exactly this code point.
std::string pcre2_literal(char32_t code_point);

class ClassSet {
 public:
  ClassSet() = default;

  static ClassSet code_point(char32_t code_point);
  static ClassSet range(char32_t first, char32_t last);
  // A string of any length; a one-code-point string joins the code points.
  static ClassSet string(std::u32string_view text);

  // \d, \s and \w (ASCII digits, JavaScript white space and line
  // terminators, ASCII word characters).
  static ClassSet digits();
  static ClassSet white_space();
  static ClassSet word_characters();
  static ClassSet line_terminators();

  // \p{name} or \p{name=value}, with JavaScript's exact (case-sensitive)
  // property names; nullopt for a name JavaScript does not know. Properties
  // of strings are accepted only when `allow_strings` is true.
  static std::optional<ClassSet> property(std::string_view name, std::optional<std::string_view> value,
                                          bool allow_strings);

  void add(const ClassSet& other);
  void retain(const ClassSet& other);
  void remove(const ClassSet& other);
  // Every code point not in the set. Strings are dropped: a class that may
  // hold strings cannot be negated, which the parser enforces.
  ClassSet complement() const;
  // Adds every case variant of every member, so that a set built under the
  // ignore-case flag can be combined and complemented safely before PCRE2
  // matches it caselessly.
  void close_over_case();

  bool empty() const;
  bool has_strings() const { return !strings_.empty(); }

  // The set as a PCRE2 (UTF mode) atom matching one member: the longest
  // strings first, then single code points, then the empty string.
  std::string to_pcre2() const;

 private:
  icu::UnicodeSet code_points_;
  std::set<std::u32string> strings_;  // never of length one
};

}  // namespace veltrano::regex
