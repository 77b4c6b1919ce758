#include "support/glob.h"

#include <optional>

#include "support/utf8_text.h"

namespace veltrano::support {
namespace {

// One character of a pattern or text: a code point, or for a byte that does
// not start valid UTF-8 a value above the Unicode range, so that it equals
// only the same byte.
struct Char {
  char32_t value;
  std::size_t size;
};

constexpr char32_t stray_byte_base = 0x110000;

// A byte that starts no well-formed character stands for itself alone.
Char decode(std::string_view s, std::size_t at) {
  const auto [code_point, length] = support::decode_character(s, at);
  if (code_point < 0) return {stray_byte_base + static_cast<unsigned char>(s[at]), 1};
  return {static_cast<char32_t>(code_point), length};
}

std::optional<bool> in_posix_class(std::string_view name, char32_t c) {
  const bool upper = c >= 'A' && c <= 'Z';
  const bool lower = c >= 'a' && c <= 'z';
  const bool digit = c >= '0' && c <= '9';
  const bool graph = c > 0x20 && c < 0x7F;
  if (name == "alpha") return upper || lower;
  if (name == "digit") return digit;
  if (name == "alnum") return upper || lower || digit;
  if (name == "upper") return upper;
  if (name == "lower") return lower;
  if (name == "xdigit") return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  if (name == "space") return c == ' ' || (c >= '\t' && c <= '\r');
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "punct") return graph && !(upper || lower || digit);
  if (name == "graph") return graph;
  if (name == "print") return graph || c == ' ';
  if (name == "cntrl") return c < 0x20 || c == 0x7F;
  return std::nullopt;
}

enum class Outcome { matched, unmatched, impossible };

struct Step {
  Outcome outcome;
  std::size_t next = 0;  // pattern position after the element
};

// A member character of a class: "\c", "[.c.]", "[=c=]" or a plain
// character. `impossible` for a collating element longer than one character.
struct Member {
  Outcome outcome;
  char32_t value = 0;
  std::size_t next = 0;
};

Member read_member(std::string_view p, std::size_t i) {
  if (p[i] == '\\' && i + 1 < p.size()) {
    const Char c = decode(p, i + 1);
    return {Outcome::matched, c.value, i + 1 + c.size};
  }
  if (p[i] == '[' && i + 1 < p.size() && (p[i + 1] == '.' || p[i + 1] == '=')) {
    const char closing[] = {p[i + 1], ']', '\0'};
    const std::size_t close = p.find(closing, i + 2);
    if (close != std::string_view::npos) {
      const std::string_view name = p.substr(i + 2, close - (i + 2));
      // Reading goes on past an impossible element, to find where the
      // class ends.
      if (name.empty()) return {Outcome::impossible, 0, close + 2};
      const Char c = decode(name, 0);
      if (c.size != name.size()) return {Outcome::impossible, 0, close + 2};
      return {Outcome::matched, c.value, close + 2};
    }
  }
  const Char c = decode(p, i);
  return {Outcome::matched, c.value, i + c.size};
}

// The class that opens at p[open] == '['. `unmatched` with next == 0 means
// the class never closes, so the "[" is an ordinary character.
Step match_class(std::string_view p, std::size_t open, char32_t c) {
  std::size_t i = open + 1;
  const bool negated = i < p.size() && (p[i] == '!' || p[i] == '^');
  if (negated) ++i;
  bool hit = false;
  bool impossible = false;
  for (bool first = true;; first = false) {
    if (i >= p.size()) return {Outcome::unmatched, 0};
    if (p[i] == ']' && !first) break;
    if (p[i] == '[' && i + 1 < p.size() && p[i + 1] == ':') {
      if (const std::size_t close = p.find(":]", i + 2); close != std::string_view::npos) {
        const auto member = in_posix_class(p.substr(i + 2, close - (i + 2)), c);
        if (!member) impossible = true;
        hit = hit || member.value_or(false);
        i = close + 2;
        continue;
      }
    }
    const Member low = read_member(p, i);
    if (low.outcome == Outcome::impossible) impossible = true;
    i = low.next;
    // "x-y" is a range unless the "-" is the last member.
    if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != ']') {
      const Member high = read_member(p, i + 1);
      if (high.outcome == Outcome::impossible) impossible = true;
      i = high.next;
      hit = hit || (low.value <= c && c <= high.value);
    } else {
      hit = hit || low.value == c;
    }
  }
  if (impossible) return {Outcome::impossible};
  return {hit != negated ? Outcome::matched : Outcome::unmatched, i + 1};
}

// Matches the single pattern element at p[at] (anything but "*") against c.
Step match_element(std::string_view p, std::size_t at, Char c) {
  switch (p[at]) {
    case '?':
      return {Outcome::matched, at + 1};
    case '[': {
      const Step step = match_class(p, at, c.value);
      if (step.outcome != Outcome::unmatched || step.next != 0) return step;
      return {c.value == '[' ? Outcome::matched : Outcome::unmatched, at + 1};
    }
    case '\\': {
      if (at + 1 >= p.size()) return {Outcome::impossible};
      const Char literal = decode(p, at + 1);
      return {literal.value == c.value ? Outcome::matched : Outcome::unmatched, at + 1 + literal.size};
    }
    default: {
      const Char literal = decode(p, at);
      return {literal.value == c.value ? Outcome::matched : Outcome::unmatched, at + literal.size};
    }
  }
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  // Every element but "*" takes exactly one character, so on a mismatch it is
  // enough to let the most recent "*" take one more character and retry:
  // time is bounded by pattern length times text length, never exponential.
  constexpr auto none = std::string_view::npos;
  std::size_t p = 0, t = 0;
  std::size_t star_p = none, star_t = 0;
  while (true) {
    if (p < pattern.size()) {
      if (pattern[p] == '*') {
        star_p = ++p;
        star_t = t;
        continue;
      }
      if (t < text.size()) {
        const Char c = decode(text, t);
        const Step step = match_element(pattern, p, c);
        if (step.outcome == Outcome::impossible) return false;
        if (step.outcome == Outcome::matched) {
          p = step.next;
          t += c.size;
          continue;
        }
      }
    } else if (t == text.size()) {
      return true;
    }
    if (star_p == none || star_t >= text.size()) return false;
    star_t += decode(text, star_t).size;
    t = star_t;
    p = star_p;
  }
}

}  // namespace veltrano::support
