/*
 * Checks a JavaScript pattern against the Unicode-sets grammar and rewrites it as a PCRE2 pattern
 * by recursive descent. translate() runs the parser twice over the same code points: the first
 * pass numbers and names the capture groups, the second uses them to resolve back references.
 * Within a pass, disjunctions, alternatives, terms and groups call each other and append to an
 * output string, while bracketed classes are evaluated as ClassSet values and printed whole. The
 * methods share one cursor and the modes in force, and a false return means an error message is
 * set and the pass must stop.
 */
#include "urlpattern/regex_translate.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "urlpattern/regex_class_set.h"
#include "urlpattern/regex_unicode.h"

namespace veltrano::regex {

namespace {

// Lies above U+10FFFF, so it equals no code point, and peek() can return it at the end of the
// source without a separate test in each caller.
constexpr char32_t kEnd = 0xFFFFFFFF;

constexpr std::u32string_view kSyntaxCharacters = U"^$\\.*+?()[]{}|";
constexpr std::u32string_view kClassSetSyntaxCharacters = U"()[]{}/-\\|";
// Characters that may not appear doubled inside a class ("&&", "!!", ...).
constexpr std::u32string_view kClassSetDoublePunctuators = U"&!#$%*+,.:;<=>?@^`~";
// Punctuation that may be escaped inside a class although the general escape rules would refuse
// it, such as \& or \~.
constexpr std::u32string_view kClassSetReservedPunctuators = U"&-!#%,:;<=>@`~";

// PCRE2 spellings of the JavaScript line-oriented assertions and "." (which
// know four line terminators where PCRE2 knows one).
constexpr std::string_view kNotLineTerminator = "[^\\n\\r\\x{2028}\\x{2029}]";
// The double negative reads "not preceded by a character that is no line terminator", so it holds
// both after a terminator and at the start of the subject, where nothing precedes.
constexpr std::string_view kLineStart = "(?<![^\\n\\r\\x{2028}\\x{2029}])";
constexpr std::string_view kLineEnd = "(?![^\\n\\r\\x{2028}\\x{2029}])";

bool contains(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }
bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

// Gives nullopt for kEnd as well, so loops that read hex digits stop at the end of the source.
std::optional<unsigned> hex_value(char32_t c) {
  if (is_digit(c)) return c - U'0';
  if (c >= U'a' && c <= U'f') return c - U'a' + 10;
  if (c >= U'A' && c <= U'F') return c - U'A' + 10;
  return std::nullopt;
}

// The modes in force at the cursor. A modifier group changes them and group() puts them back at
// its closing parenthesis.
struct Modes {
  bool ignore_case = false;
  bool multiline = false;
  bool dot_all = false;
};

// The capture groups of a pattern, gathered by a first pass so that the
// second can check back references that point forwards.
struct Groups {
  // Groups are numbered from 1 in the order of their opening parentheses, and names gets one entry
  // per group, so its size equals count.
  std::size_t count = 0;
  std::vector<std::u32string> names;  // by group number - 1; empty if unnamed
};

// One pass over the source. `known` is null in the first pass and points to the first pass's
// groups in the second; both it and the source are borrowed and must outlive the object.
class Translator {
 public:
  Translator(std::u32string_view source, Modes modes, const Groups* known)
      : source_(source), modes_(modes), known_(known) {}

  bool run() {
    if (!disjunction(output_)) return false;
    // A successful disjunction stops at the end or at a ")" that no open group has claimed.
    if (pos_ < source_.size()) {
      return fail(peek() == U')' ? "Unmatched ')'" : "Unexpected character");
    }
    return true;
  }

  const std::string& output() const { return output_; }
  const Groups& groups() const { return groups_; }
  // Fixups are recorded when a quantifier is read, so an inner group comes before the one around
  // it: ((a)?)+ records 2, then 1. Sorting puts the outer group first, so captures it resets are
  // already unset when the nested fixup is applied.
  std::vector<CaptureFixup> fixups() const {
    auto sorted = fixups_;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.group < b.group; });
    return sorted;
  }
  const std::string& error() const { return error_; }

 private:
  char32_t peek(std::size_t ahead = 0) const {
    return pos_ + ahead < source_.size() ? source_[pos_ + ahead] : kEnd;
  }
  bool eat(char32_t c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  // The first reason stays, so the message from the innermost method survives when its callers
  // fail in turn. It returns false so that a caller can report and leave in one statement.
  bool fail(std::string_view reason) {
    if (error_.empty()) error_ = reason;
    return false;
  }

  // Disjunction :: Alternative ( "|" Alternative )*
  bool disjunction(std::string& out) {
    if (!alternative(out)) return false;
    while (eat(U'|')) {
      out += '|';
      if (!alternative(out)) return false;
    }
    return true;
  }

  // Stops at "|" or ")" without consuming it. An empty alternative adds nothing and is valid, so
  // "a|" comes out as "a|".
  bool alternative(std::string& out) {
    while (pos_ < source_.size() && peek() != U'|' && peek() != U')') {
      if (!term(out)) return false;
    }
    return true;
  }

  // Looks ahead without moving the cursor. "{2,}" qualifies, "{,5}" does not.
  bool is_quantifier_start() const {
    const char32_t c = peek();
    if (c == U'*' || c == U'+' || c == U'?') return true;
    if (c != U'{') return false;
    // A "{" only starts a quantifier when the whole {n}, {n,} or {n,m} form
    // follows; otherwise it is a lone bracket (an error in Unicode mode).
    std::size_t ahead = 1;
    if (!is_digit(peek(ahead))) return false;
    while (is_digit(peek(ahead))) ++ahead;
    if (peek(ahead) == U',') {
      ++ahead;
      while (is_digit(peek(ahead))) ++ahead;
    }
    return peek(ahead) == U'}';
  }

  // Translates one atom or assertion together with its quantifier. `quantifiable` turns false for
  // assertions, which may not be repeated in this grammar.
  bool term(std::string& out) {
    const char32_t c = peek();
    bool quantifiable = true;
    std::size_t captured_group = 0;  // the atom's group number if it captures
    std::string atom;
    switch (c) {
      case U'^':
        ++pos_;
        atom = modes_.multiline ? kLineStart : "\\A";
        quantifiable = false;
        break;
      case U'$':
        ++pos_;
        // PCRE2's own "$" would also match before a final newline, so "a$" would accept "a\n"; \z
        // holds at the very end alone.
        atom = modes_.multiline ? kLineEnd : "\\z";
        quantifiable = false;
        break;
      case U'*':
      case U'+':
      case U'?':
        return fail("Nothing to repeat");
      case U'{':
        return fail(is_quantifier_start() ? "Nothing to repeat" : "Lone quantifier brackets");
      case U'}':
      case U']':
        return fail("Lone quantifier brackets");
      case U'.':
        ++pos_;
        // Dot-all is switched on for this one atom, since it is not among the options the whole
        // pattern is compiled with.
        atom = modes_.dot_all ? "(?s:.)" : kNotLineTerminator;
        break;
      case U'(': {
        ++pos_;
        // Decided before group() consumes the text. "(?<" opens a named group unless "=" or "!"
        // follows, which makes it a lookbehind.
        const bool capturing =
            peek() != U'?' || (peek(1) == U'<' && peek(2) != U'=' && peek(2) != U'!');
        // Has to be read before group() runs, because nested groups raise the count as well.
        const std::size_t number = groups_.count + 1;
        if (!group(atom, quantifiable)) return false;
        if (capturing) captured_group = number;
        break;
      }
      case U'[': {
        ++pos_;
        ClassSet set;
        bool may_contain_strings = false;
        if (!character_class(set, may_contain_strings)) return false;
        atom = set.to_pcre2();
        break;
      }
      case U'\\':
        ++pos_;
        if (!atom_escape(atom, quantifiable)) return false;
        break;
      default:
        ++pos_;
        atom = pcre2_literal(c);
        break;
    }
    out += atom;
    if (!is_quantifier_start()) return true;
    if (!quantifiable) return fail("Nothing to repeat");
    std::size_t min = 0;
    std::size_t max = 0;
    if (!quantifier(out, min, max)) return false;
    // Bounds such as {1} or {0} need no fixup. By now groups_.count includes the groups nested in
    // the atom, so for (a(b))? the fixup has group 1, last_nested 2 and optional_once set.
    if (captured_group != 0 && ((min == 0 && max == 1) || max > 1)) {
      fixups_.push_back(CaptureFixup{.group = captured_group,
                                     .last_nested = groups_.count,
                                     .optional_once = min == 0 && max == 1,
                                     .repeated = max > 1});
    }
    return true;
  }

  // Appends the quantifier and reports its bounds (max is SIZE_MAX when
  // unbounded).
  bool quantifier(std::string& out, std::size_t& min, std::size_t& max) {
    const char32_t c = peek();
    if (c != U'{') {
      ++pos_;
      out += static_cast<char>(c);
      min = c == U'+' ? 1 : 0;
      max = c == U'?' ? 1 : SIZE_MAX;
    } else {
      ++pos_;
      const auto read_number = [&]() {
        std::size_t value = 0;
        while (is_digit(peek())) {
          // Capping the value keeps a long run of digits from overflowing, and the cap is still
          // far above the accepted bound, so such a number is refused below.
          value = std::min<std::size_t>(value * 10 + (peek() - U'0'), 1'000'000'000);
          ++pos_;
        }
        return value;
      };
      const std::size_t low = read_number();
      std::size_t high = low;
      bool open_ended = false;
      if (eat(U',')) {
        open_ended = !is_digit(peek());
        if (!open_ended) high = read_number();
      }
      // is_quantifier_start() has already seen the closing brace, so the result needs no test.
      eat(U'}');
      if (high < low) return fail("numbers out of order in {} quantifier");
      // 65535 is the largest repeat count PCRE2 accepts.
      if (low > 65535 || high > 65535) return fail("Quantifier bound too large");
      out += "{" + std::to_string(low);
      if (open_ended) out += ",";
      // Equal bounds collapse, so {3,3} is written {3}. For {2,} high still equals low, and the
      // comma above is all that is added.
      if (high != low) out += "," + std::to_string(high);
      out += "}";
      min = low;
      max = open_ended ? SIZE_MAX : high;
    }
    // A "+" after a quantifier is left in place, where the next term() refuses it; PCRE2 would
    // have read "a++" as possessive.
    if (eat(U'?')) out += '?';
    return true;
  }

  // After "(": every kind of group.
  bool group(std::string& out, bool& quantifiable) {
    // Taken before modifiers() can change the modes, so a change ends with its group.
    Modes saved = modes_;
    if (eat(U'?')) {
      const char32_t kind = peek();
      if (kind == U':' || kind == U'=' || kind == U'!') {
        ++pos_;
        out += "(?" + std::string(1, static_cast<char>(kind));
        // Of these three kinds only (?: may take a quantifier; the lookaheads may not.
        quantifiable = kind == U':';
      } else if (kind == U'<' && (peek(1) == U'=' || peek(1) == U'!')) {
        out += "(?<" + std::string(1, static_cast<char>(peek(1)));
        pos_ += 2;
        quantifiable = false;
      } else if (kind == U'<') {
        ++pos_;
        std::u32string name;
        if (!group_name(name)) return false;
        // The second pass reads the same source, so checking in the first is enough. Unnamed
        // groups have empty entries, which cannot equal a name because group_name() refuses empty
        // ones.
        if (!known_) {
          for (const auto& existing : groups_.names) {
            if (existing == name) return fail("Duplicate capture group name");
          }
        }
        ++groups_.count;
        groups_.names.push_back(std::move(name));
        // The name is left out of the output, because references to it are written by number.
        // PCRE2 counts parentheses in the same order, so the numbers agree.
        out += "(";
      } else if (kind == U'i' || kind == U'm' || kind == U's' || kind == U'-') {
        if (!modifiers(out)) return false;
      } else {
        return fail("Invalid group");
      }
    } else {
      ++groups_.count;
      groups_.names.emplace_back();
      out += "(";
    }
    if (!disjunction(out)) return false;
    if (!eat(U')')) return fail("Unterminated group");
    out += ")";
    modes_ = saved;
    return true;
  }

  // After "(?": the flags of "(?ims-ims:" and their scope.
  bool modifiers(std::string& out) {
    // Covers both sides of the "-", so a flag given twice is refused, as in (?i-i: or (?ii:.
    std::u32string seen;
    bool adding = true;
    bool add_i = false;
    bool remove_i = false;
    bool any_removed = false;
    while (peek() != U':') {
      const char32_t c = peek();
      // A second "-" does not enter here and fails the flag test below, as does the end of the
      // source, which also ends the loop.
      if (c == U'-' && adding) {
        adding = false;
        ++pos_;
        continue;
      }
      if ((c != U'i' && c != U'm' && c != U's') || contains(seen, c)) {
        return fail("Invalid flags in group modifiers");
      }
      seen.push_back(c);
      ++pos_;
      if (!adding) any_removed = true;
      bool& mode = c == U'i' ? modes_.ignore_case : c == U'm' ? modes_.multiline : modes_.dot_all;
      mode = adding;
      if (c == U'i') (adding ? add_i : remove_i) = true;
    }
    // "(?-:" names no flag at all and is refused, while "(?i-:" passes because i was seen.
    if (!adding && !any_removed && seen.empty()) return fail("Invalid flags in group modifiers");
    ++pos_;  // ':'
    // "." and the line assertions are written out per mode, so only the
    // case flag has to reach PCRE2.
    out += add_i ? "(?i:" : remove_i ? "(?-i:" : "(?:";
    return true;
  }

  // After "(?<": RegExpIdentifierName ">".
  bool group_name(std::u32string& name) {
    // Shared by group definitions and \k references; the closing ">" is consumed here.
    while (!eat(U'>')) {
      char32_t c = peek();
      if (c == kEnd) return fail("Invalid capture group name");
      ++pos_;
      if (c == U'\\') {
        if (!eat(U'u') || !unicode_escape(c)) return fail("Invalid capture group name");
      }
      const bool valid = name.empty() ? is_identifier_start(c) : is_identifier_part(c);
      if (!valid) return fail("Invalid capture group name");
      name.push_back(c);
    }
    if (name.empty()) return fail("Invalid capture group name");
    return true;
  }

  // After "\" outside a class.
  bool atom_escape(std::string& out, bool& quantifiable) {
    const char32_t c = peek();
    if (c == kEnd) return fail("\\ at end of pattern");
    if (c == U'b' || c == U'B') {
      ++pos_;
      out += c == U'b' ? "\\b" : "\\B";
      quantifiable = false;
      return true;
    }
    if (c >= U'1' && c <= U'9') {
      std::size_t number = 0;
      while (is_digit(peek())) {
        // The cap prevents overflow on long digit runs.
        number = std::min<std::size_t>(number * 10 + (peek() - U'0'), 1'000'000);
        ++pos_;
      }
      // A reference may point forwards, as in \1(a), so the first pass cannot judge it. The second
      // pass has the full count and refuses \3 where there are two groups.
      if (known_ && number > known_->count) return fail("Invalid escape");
      // The braced form cannot be taken for an octal escape, as PCRE2 might do with \11.
      out += "\\g{" + std::to_string(number) + "}";
      return true;
    }
    if (c == U'k') {
      ++pos_;
      std::u32string name;
      if (!eat(U'<') || !group_name(name)) return fail("Invalid named reference");
      if (!known_) {
        out += "\\g{0}";  // placeholder: only the second pass's output is kept
        return true;
      }
      for (std::size_t i = 0; i < known_->names.size(); ++i) {
        if (known_->names[i] == name) {
          // Entry 0 belongs to group 1. In (a)(?<x>b)\k<x> the names are "" and "x", so the
          // reference becomes \g{2}.
          out += "\\g{" + std::to_string(i + 1) + "}";
          return true;
        }
      }
      return fail("Invalid named capture referenced");
    }
    if (contains(U"dDsSwWpP", c)) {
      ++pos_;
      ClassSet set;
      bool may_contain_strings = false;
      // Outside a class strings are welcome, since to_pcre2() prints them as alternatives, so the
      // flag goes unused here.
      if (!class_escape(c, set, may_contain_strings)) return false;
      out += set.to_pcre2();
      return true;
    }
    char32_t value = 0;
    if (!character_escape(value)) return false;
    out += pcre2_literal(value);
    return true;
  }

  // At the letter after "\": CharacterEscape in Unicode mode.
  bool character_escape(char32_t& value) {
    const char32_t c = peek();
    if (c == kEnd) return fail("\\ at end of pattern");
    ++pos_;
    switch (c) {
      case U'f': value = U'\f'; return true;
      case U'n': value = U'\n'; return true;
      case U'r': value = U'\r'; return true;
      case U't': value = U'\t'; return true;
      case U'v': value = U'\v'; return true;
      case U'c':
        if (!is_ascii_letter(peek())) return fail("Invalid unicode escape");
        // Upper and lower case agree modulo 32: J is 74 and j is 106, and both give 10, the line
        // feed.
        value = peek() % 32;
        ++pos_;
        return true;
      case U'0':
        // \0 stands for U+0000 and may not run on into an octal number such as \01.
        if (is_digit(peek())) return fail("Invalid decimal escape");
        value = 0;
        return true;
      case U'x': {
        const auto high = hex_value(peek());
        const auto low = hex_value(peek(1));
        // Both digits are checked before the cursor moves. For \x41 the value is 4 * 16 + 1 = 65,
        // "A".
        if (!high || !low) return fail("Invalid escape");
        pos_ += 2;
        value = *high * 16 + *low;
        return true;
      }
      case U'u':
        if (!unicode_escape(value)) return fail("Invalid Unicode escape");
        return true;
      default:
        // Only syntax characters and "/" may be escaped to mean themselves; an escape such as \a
        // is an error, not a plain "a".
        if (contains(kSyntaxCharacters, c) || c == U'/') {
          value = c;
          return true;
        }
        return fail("Invalid escape");
    }
  }

  // After "\u": XXXX, a surrogate pair of two such escapes, or {X...}.
  bool unicode_escape(char32_t& value) {
    if (eat(U'{')) {
      char32_t result = 0;
      std::size_t digits = 0;
      while (const auto digit = hex_value(peek())) {
        result = result * 16 + *digit;
        // Testing after each digit keeps the value small enough that the next multiplication
        // cannot overflow, however many leading zeros or digits follow.
        if (result > 0x10FFFF) return false;
        ++digits;
        ++pos_;
      }
      if (digits == 0 || !eat(U'}')) return false;
      value = result;
      return true;
    }
    // Reads relative to the cursor without moving it, so a failed attempt at a second escape costs
    // nothing.
    const auto four_hex = [&](std::size_t at) -> std::optional<char32_t> {
      char32_t result = 0;
      for (std::size_t i = 0; i < 4; ++i) {
        const auto digit = hex_value(peek(at + i));
        if (!digit) return std::nullopt;
        result = result * 16 + *digit;
      }
      return result;
    };
    const auto first = four_hex(0);
    if (!first) return false;
    pos_ += 4;
    value = *first;
    if (value >= 0xD800 && value <= 0xDBFF && peek() == U'\\' && peek(1) == U'u') {
      const auto second = four_hex(2);
      if (second && *second >= 0xDC00 && *second <= 0xDFFF) {
        value = 0x10000 + ((value - 0xD800) << 10) + (*second - 0xDC00);
        pos_ += 6;
      }
    }
    return true;
  }

  // After "\d", "\p" and the like: the letter is already consumed.
  bool class_escape(char32_t letter, ClassSet& set, bool& may_contain_strings) {
    may_contain_strings = false;
    switch (letter) {
      case U'd': case U'D': set = ClassSet::digits(); break;
      case U's': case U'S': set = ClassSet::white_space(); break;
      case U'w': case U'W': set = ClassSet::word_characters(); break;
      default: {
        if (!eat(U'{')) return fail("Invalid property name");
        std::string name;
        std::optional<std::string> value;
        std::string* target = &name;
        while (!eat(U'}')) {
          const char32_t c = peek();
          // The first "=" redirects the following characters from the name to the value. A second
          // one falls through to the error, as does the end of the source.
          if (c == U'=' && !value) {
            value.emplace();
            target = &*value;
          } else if (is_ascii_letter(c) || is_digit(c) || c == U'_') {
            target->push_back(static_cast<char>(c));
          } else {
            return fail("Invalid property name");
          }
          ++pos_;
        }
        const bool negated = letter == U'P';
        // Properties of strings are allowed for \p but not for \P, because a set with strings
        // cannot be complemented.
        auto property = ClassSet::property(name, value, !negated);
        if (!property) {
          std::string written = std::string("\\") + (negated ? "P{" : "p{") + name;
          if (value) written += "=" + *value;
          return fail("Invalid property name " + written + "}");
        }
        set = std::move(*property);
        may_contain_strings = set.has_strings();
      }
    }
    // Closing has to come before complementing. For \W with ignore-case the word set first gains
    // U+017F and U+212A, the variants of s and k, so the complement leaves them out.
    if (modes_.ignore_case) set.close_over_case();
    if (letter == U'D' || letter == U'S' || letter == U'W' || letter == U'P') set = set.complement();
    return true;
  }

  // After "[": a v-mode class up to and including its "]".
  bool character_class(ClassSet& result, bool& may_contain_strings) {
    const bool negated = eat(U'^');
    if (!class_contents(result, may_contain_strings)) return false;
    if (!eat(U']')) return fail("Unterminated character class");
    if (negated) {
      // The test follows the written form, not the resulting set: [^\q{ab}--\q{ab}] is refused
      // although the subtraction leaves no string behind.
      if (may_contain_strings) return fail("Negated character class may contain strings");
      result = result.complement();
    }
    return true;
  }

  bool at_operator(char32_t c) const { return peek() == c && peek(1) == c; }

  // ClassContents: a union, an intersection or a subtraction.
  bool class_contents(ClassSet& result, bool& may_contain_strings) {
    result = ClassSet();
    may_contain_strings = false;
    // [] is valid and matches nothing, and so [^] matches any code point. The bracket is left for
    // character_class() to consume.
    if (peek() == U']') return true;

    ClassSet operand;
    bool operand_strings = false;
    std::optional<char32_t> single;
    if (!class_operand(operand, operand_strings, single)) return false;

    // The token after the first operand settles the kind of class. A range is not an operand here,
    // so [a-z&&b] is refused in the union loop below and has to be written [[a-z]&&b].
    if (at_operator(U'-') || at_operator(U'&')) {
      const char32_t op = peek();
      result = std::move(operand);
      may_contain_strings = operand_strings;
      while (at_operator(op)) {
        pos_ += 2;
        if (op == U'&' && peek() == U'&') return fail("Invalid character in character class");
        if (!class_operand(operand, operand_strings, single)) return false;
        if (op == U'-') {
          result.remove(operand);
        } else {
          result.retain(operand);
          // An intersection can hold strings only if all its operands can; a subtraction keeps the
          // answer of its first operand.
          may_contain_strings = may_contain_strings && operand_strings;
        }
      }
      // Reached with something other than "]" when operators are mixed, as in [a&&b--c], or when
      // an operand follows without an operator.
      if (peek() != U']') return fail("Invalid set operation in character class");
      return true;
    }

    while (true) {
      // `single` is empty after \d or a nested class, so the "-" in [\d-z] is not taken as a range
      // and is refused as an unescaped character.
      if (single && peek() == U'-') {
        ++pos_;
        char32_t last = 0;
        if (!class_set_character(last)) return false;
        if (last < *single) return fail("Range out of order in character class");
        // Replaces the operand that held just the first character. The range is built from the
        // characters as written and closed over case afterwards.
        operand = ClassSet::range(*single, last);
        if (modes_.ignore_case) operand.close_over_case();
      }
      result.add(operand);
      may_contain_strings = may_contain_strings || operand_strings;
      // The end of the source counts as success here; character_class() then misses its "]" and
      // reports the unterminated class.
      if (peek() == U']' || peek() == kEnd) return true;
      if (at_operator(U'-') || at_operator(U'&')) {
        return fail("Invalid set operation in character class");
      }
      if (!class_operand(operand, operand_strings, single)) return false;
    }
  }

  // ClassSetOperand, or the first character of a range (`single` is set
  // when the operand is one plain character).
  bool class_operand(ClassSet& set, bool& may_contain_strings, std::optional<char32_t>& single) {
    // Clears the character of the previous operand, which could otherwise start a range after an
    // operand that is not a single character.
    single.reset();
    may_contain_strings = false;
    if (peek() == kEnd) return fail("Unterminated character class");
    if (eat(U'[')) return character_class(set, may_contain_strings);
    if (peek() == U'\\' && contains(U"dDsSwWpP", peek(1))) {
      const char32_t letter = peek(1);
      pos_ += 2;
      return class_escape(letter, set, may_contain_strings);
    }
    // A \q without "{" falls through to the character rules, which refuse it as an invalid escape.
    if (peek() == U'\\' && peek(1) == U'q' && peek(2) == U'{') {
      pos_ += 3;
      return class_strings(set, may_contain_strings);
    }
    char32_t c = 0;
    if (!class_set_character(c)) return false;
    single = c;
    set = ClassSet::code_point(c);
    if (modes_.ignore_case) set.close_over_case();
    return true;
  }

  // After "\q{": ClassString ("|" ClassString)* "}".
  bool class_strings(ClassSet& set, bool& may_contain_strings) {
    set = ClassSet();
    may_contain_strings = false;
    while (true) {
      std::u32string text;
      // The end of the source does not match either delimiter, but class_set_character() fails on
      // it, so the loop ends.
      while (peek() != U'|' && peek() != U'}') {
        char32_t c = 0;
        if (!class_set_character(c)) return false;
        text.push_back(c);
      }
      // The empty string counts as a string too, so \q{} marks the class, while \q{c} is the same
      // as a plain c.
      if (text.size() != 1) may_contain_strings = true;
      set.add(ClassSet::string(text));
      if (eat(U'}')) break;
      ++pos_;  // '|'
    }
    if (modes_.ignore_case) set.close_over_case();
    return true;
  }

  // Reads one literal or escaped character of a class. It reports errors for unescaped syntax
  // characters, so callers handle "]", "|" and "}" before calling it when these are delimiters.
  bool class_set_character(char32_t& value) {
    const char32_t c = peek();
    if (c == kEnd) return fail("Unterminated character class");
    if (c == U'\\') {
      ++pos_;
      const char32_t escaped = peek();
      // Inside a class \b means backspace, not a word boundary.
      if (escaped == U'b') {
        ++pos_;
        value = U'\b';
        return true;
      }
      if (escaped != kEnd && contains(kClassSetReservedPunctuators, escaped)) {
        ++pos_;
        value = escaped;
        return true;
      }
      return character_escape(value);
    }
    if (contains(kClassSetSyntaxCharacters, c)) return fail("Invalid character in character class");
    // A single "&" is an ordinary character, but "&&" and other doubled punctuators are refused
    // unless escaped.
    if (contains(kClassSetDoublePunctuators, c) && peek(1) == c) {
      return fail("Invalid set operation in character class");
    }
    ++pos_;
    value = c;
    return true;
  }

  std::u32string_view source_;
  std::size_t pos_ = 0;
  Modes modes_;
  const Groups* known_;
  Groups groups_;
  std::vector<CaptureFixup> fixups_;
  std::string output_;
  std::string error_;
};

}  // namespace

// Both passes start from the same modes and number groups alike. For \k<x>(?<x>a) the first yields
// a placeholder and learns that x is group 1; the second writes \g{1}(a).
std::expected<Translation, SyntaxError> translate(std::string_view source, bool ignore_case) {
  const std::u32string code_points = to_code_points(source);
  const Modes modes{.ignore_case = ignore_case};

  Translator first_pass(code_points, modes, nullptr);
  if (!first_pass.run()) return std::unexpected(SyntaxError{first_pass.error()});

  // second_pass keeps a pointer into first_pass and a view of code_points, so both must stay alive
  // until it has run.
  Translator second_pass(code_points, modes, &first_pass.groups());
  if (!second_pass.run()) return std::unexpected(SyntaxError{second_pass.error()});
  return Translation{second_pass.output(), second_pass.groups().count, second_pass.fixups()};
}

}  // namespace veltrano::regex
