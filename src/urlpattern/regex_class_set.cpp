/*
 * Evaluates JavaScript character classes as values, each an ICU set of code points plus a set of
 * strings, and prints the final value as one PCRE2 atom. Static factories build sets from
 * characters, ranges, strings, fixed classes or property names, and add, retain, remove and
 * complement then combine them. Under the ignore-case flag close_over_case() has to run on each
 * operand before it is combined or complemented, or case variants slip through. A one-code-point
 * string is kept as a code point, which lets the two halves be combined separately. to_pcre2()
 * comes last and works on a copy.
 */
#include "urlpattern/regex_class_set.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/usetiter.h>

#include "urlpattern/regex_unicode.h"

namespace veltrano::regex {

namespace {

// An atom PCRE2 accepts but that never matches: subjects are UTF-8, so no
// surrogate code point (reachable only through \uD800-style escapes) and no
// member of an empty class can ever be found in them.
constexpr std::string_view kNeverMatches = "[^\\x{0}-\\x{10ffff}]";

// The binary properties a JavaScript pattern may name, under their exact
// long and short names; "Any", "ASCII" and "Assigned" are handled apart.
constexpr std::string_view kBinaryProperties[] = {
    "ASCII_Hex_Digit", "AHex", "Alphabetic", "Alpha", "Bidi_Control", "Bidi_C", "Bidi_Mirrored",
    "Bidi_M", "Case_Ignorable", "CI", "Cased", "Changes_When_Casefolded", "CWCF",
    "Changes_When_Casemapped", "CWCM", "Changes_When_Lowercased", "CWL",
    "Changes_When_NFKC_Casefolded", "CWKCF", "Changes_When_Titlecased", "CWT",
    "Changes_When_Uppercased", "CWU", "Dash", "Default_Ignorable_Code_Point", "DI", "Deprecated",
    "Dep", "Diacritic", "Dia", "Emoji", "Emoji_Component", "EComp", "Emoji_Modifier", "EMod",
    "Emoji_Modifier_Base", "EBase", "Emoji_Presentation", "EPres", "Extended_Pictographic",
    "ExtPict", "Extender", "Ext", "Grapheme_Base", "Gr_Base", "Grapheme_Extend", "Gr_Ext",
    "Hex_Digit", "Hex", "IDS_Binary_Operator", "IDSB", "IDS_Trinary_Operator", "IDST",
    "ID_Continue", "IDC", "ID_Start", "IDS", "Ideographic", "Ideo", "Join_Control", "Join_C",
    "Logical_Order_Exception", "LOE", "Lowercase", "Lower", "Math", "Noncharacter_Code_Point",
    "NChar", "Pattern_Syntax", "Pat_Syn", "Pattern_White_Space", "Pat_WS", "Quotation_Mark",
    "QMark", "Radical", "Regional_Indicator", "RI", "Sentence_Terminal", "STerm", "Soft_Dotted",
    "SD", "Terminal_Punctuation", "Term", "Unified_Ideograph", "UIdeo", "Uppercase", "Upper",
    "Variation_Selector", "VS", "White_Space", "space", "XID_Continue", "XIDC", "XID_Start",
    "XIDS"};

// Properties whose members are strings (Unicode-sets mode only).
constexpr std::string_view kStringProperties[] = {
    "Basic_Emoji", "Emoji_Keycap_Sequence", "RGI_Emoji_Modifier_Sequence",
    "RGI_Emoji_Flag_Sequence", "RGI_Emoji_Tag_Sequence", "RGI_Emoji_ZWJ_Sequence", "RGI_Emoji"};

template <std::size_t N>
bool listed(const std::string_view (&list)[N], std::string_view name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

// ICU matches property names loosely ("letter" for "Letter"); JavaScript
// wants one of the registered spellings exactly.
bool is_exact_property_name(UProperty property, std::string_view name) {
  // ICU numbers the short name, the long name and then further aliases, and returns null for a
  // slot a property does not use. The loop therefore skips nulls instead of stopping at one, and
  // goes past the long name to reach extra aliases such as "space" for White_Space.
  for (int choice = U_SHORT_PROPERTY_NAME; choice <= U_LONG_PROPERTY_NAME + 8; ++choice) {
    const char* alias = u_getPropertyName(property, static_cast<UPropertyNameChoice>(choice));
    if (alias != nullptr && name == alias) return true;
  }
  return false;
}

// ICU finds the value by loose matching first, then the spelling is compared with each alias of
// what was found. "lu" finds Lu but equals none of its aliases, so the result is nullopt.
std::optional<std::int32_t> exact_property_value(UProperty property, std::string_view value) {
  // ICU takes a NUL-terminated string, which a string_view does not promise.
  const std::string text(value);
  const std::int32_t found = u_getPropertyValueEnum(property, text.c_str());
  if (found == UCHAR_INVALID_CODE) return std::nullopt;
  for (int choice = U_SHORT_PROPERTY_NAME; choice <= U_LONG_PROPERTY_NAME + 8; ++choice) {
    const char* alias =
        u_getPropertyValueName(property, found, static_cast<UPropertyNameChoice>(choice));
    if (alias != nullptr && value == alias) return found;
  }
  return std::nullopt;
}

// Same two steps as for values: "alphabetic" is found by ICU but refused because the registered
// spelling is "Alphabetic".
std::optional<UProperty> exact_property(std::string_view name) {
  const std::string text(name);
  const UProperty property = u_getPropertyEnum(text.c_str());
  if (property == UCHAR_INVALID_CODE || !is_exact_property_name(property, name)) {
    return std::nullopt;
  }
  return property;
}

// For the general category mask the value is a bit mask that may cover several categories; for a
// binary property it is 1. A failure inside ICU yields the empty set and is not reported to the
// caller.
icu::UnicodeSet from_int_property(UProperty property, std::int32_t value) {
  icu::UnicodeSet set;
  UErrorCode status = U_ZERO_ERROR;
  set.applyIntPropertyValue(property, value, status);
  if (U_FAILURE(status)) set.clear();
  return set;
}

// Simple folding maps one code point to one code point, so a string keeps its length and the rule
// that strings_ holds none of length one survives folding.
std::u32string fold_case(std::u32string_view text) {
  std::u32string folded;
  folded.reserve(text.size());
  for (char32_t c : text) {
    folded.push_back(static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)));
  }
  return folded;
}

}  // namespace

// Letters and digits are written as they are and the rest as hex escapes, so no character can act
// as PCRE2 syntax inside or outside brackets: "." becomes \x{2e}. The atom returned for a
// surrogate is a whole class of its own and must not be placed inside brackets.
std::string pcre2_literal(char32_t code_point) {
  if (is_surrogate(code_point)) return std::string(kNeverMatches);
  if ((code_point >= U'0' && code_point <= U'9') || (code_point >= U'a' && code_point <= U'z') ||
      (code_point >= U'A' && code_point <= U'Z')) {
    return std::string(1, static_cast<char>(code_point));
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  // Digits are taken from the low end and put in front: 0xE9 gives "9", then "e9". The test for an
  // empty string makes code point 0 come out as "0".
  for (char32_t rest = code_point; rest != 0 || hex.empty(); rest >>= 4) {
    hex.insert(hex.begin(), kHex[rest & 0xF]);
  }
  return "\\x{" + hex + "}";
}

ClassSet ClassSet::code_point(char32_t code_point) { return range(code_point, code_point); }

// Both ends are included. ICU adds nothing when first is greater than last, so callers that must
// reject such a range check it themselves.
ClassSet ClassSet::range(char32_t first, char32_t last) {
  ClassSet set;
  set.code_points_.add(static_cast<UChar32>(first), static_cast<UChar32>(last));
  return set;
}

// Sending a single code point to code_points_ keeps the two halves disjoint, so \q{a} and a plain
// "a" compare equal in retain() and remove(). The empty string is a valid member and goes to
// strings_.
ClassSet ClassSet::string(std::u32string_view text) {
  if (text.size() == 1) return code_point(text.front());
  ClassSet set;
  set.strings_.emplace(text);
  return set;
}

ClassSet ClassSet::digits() { return range(U'0', U'9'); }

ClassSet ClassSet::line_terminators() {
  ClassSet set;
  for (char32_t c : {U'\n', U'\r', U'\u2028', U'\u2029'}) set.code_points_.add(static_cast<UChar32>(c));
  return set;
}

ClassSet ClassSet::white_space() {
  ClassSet set = line_terminators();
  for (char32_t c : {U'\t', U'\v', U'\f', U' ', U'\u00A0', U'\uFEFF'}) {
    set.code_points_.add(static_cast<UChar32>(c));
  }
  // The space separator category brings in the remaining spaces, such as U+3000.
  set.code_points_.addAll(from_int_property(UCHAR_GENERAL_CATEGORY_MASK, U_GC_ZS_MASK));
  return set;
}

ClassSet ClassSet::word_characters() {
  ClassSet set = range(U'a', U'z');
  set.code_points_.add(U'A', U'Z');
  set.code_points_.add(U'0', U'9');
  set.code_points_.add(U'_');
  return set;
}

// Without a value the name is tried as a general category, then as one of the three special names,
// then as a binary property and last as a property of strings. The result is not closed over case;
// the caller does that.
std::optional<ClassSet> ClassSet::property(std::string_view name, std::optional<std::string_view> value,
                                           bool allow_strings) {
  ClassSet set;
  if (value) {
    // Only the general category and the two script properties take a value.
    UProperty property = UCHAR_INVALID_CODE;
    if (name == "General_Category" || name == "gc") property = UCHAR_GENERAL_CATEGORY_MASK;
    if (name == "Script" || name == "sc") property = UCHAR_SCRIPT;
    if (name == "Script_Extensions" || name == "scx") property = UCHAR_SCRIPT_EXTENSIONS;
    if (property == UCHAR_INVALID_CODE) return std::nullopt;
    // Script names are registered under Script, so the value of scx=Greek is looked up there,
    // while the set itself is still built from Script_Extensions.
    const UProperty value_property = property == UCHAR_SCRIPT_EXTENSIONS ? UCHAR_SCRIPT : property;
    const auto found = exact_property_value(value_property, *value);
    if (!found) return std::nullopt;
    set.code_points_ = from_int_property(property, *found);
    return set;
  }

  // The mask form of the property also knows grouped categories, so "L" covers all the letter
  // categories at once.
  if (const auto category = exact_property_value(UCHAR_GENERAL_CATEGORY_MASK, name)) {
    set.code_points_ = from_int_property(UCHAR_GENERAL_CATEGORY_MASK, *category);
    return set;
  }
  if (name == "Any") return range(0, 0x10FFFF);
  if (name == "ASCII") return range(0, 0x7F);
  if (name == "Assigned") {
    // Cn is the category of unassigned code points, so its complement is what is assigned.
    set.code_points_ = from_int_property(UCHAR_GENERAL_CATEGORY_MASK, U_GC_CN_MASK);
    set.code_points_.complement();
    return set;
  }
  // The list is consulted before ICU because ICU also knows properties that JavaScript does not
  // accept. A listed name that the ICU in use lacks ends in nullopt.
  if (listed(kBinaryProperties, name)) {
    if (const auto property = exact_property(name)) {
      set.code_points_ = from_int_property(*property, 1);
      return set;
    }
  }
  if (allow_strings && listed(kStringProperties, name)) {
    if (const auto property = exact_property(name)) {
      const icu::UnicodeSet members = from_int_property(*property, 1);
      for (icu::UnicodeSetIterator it(members); it.next();) {
        if (!it.isString()) {
          set.code_points_.add(it.getCodepoint(), it.getCodepointEnd());
          continue;
        }
        std::string utf8;
        it.getString().toUTF8String(utf8);
        // Going through string() sorts each member into the right half by its length in code
        // points, not in UTF-16 units.
        set.add(string(to_code_points(utf8)));
      }
      return set;
    }
  }
  return std::nullopt;
}

void ClassSet::add(const ClassSet& other) {
  code_points_.addAll(other.code_points_);
  strings_.insert(other.strings_.begin(), other.strings_.end());
}

// The halves are intersected separately, which is enough because no one-code-point string is
// stored. [\q{ab|c}&&\q{ab}] keeps "ab" and loses c. Strings are compared exactly, so under
// ignore-case both operands must already be folded.
void ClassSet::retain(const ClassSet& other) {
  code_points_.retainAll(other.code_points_);
  std::erase_if(strings_, [&](const std::u32string& s) { return !other.strings_.contains(s); });
}

void ClassSet::remove(const ClassSet& other) {
  code_points_.removeAll(other.code_points_);
  std::erase_if(strings_, [&](const std::u32string& s) { return other.strings_.contains(s); });
}

// The result still contains the surrogates; to_pcre2() takes them out when printing.
ClassSet ClassSet::complement() const {
  ClassSet result;
  result.code_points_ = code_points_;
  result.code_points_.removeAllStrings();
  result.code_points_.complement();
  return result;
}

// Code points gain their variants, but strings are reduced to one folded form: "AB" and "ab"
// become a single "ab", so set operations see them as equal. PCRE2's caseless matching covers the
// other spellings.
void ClassSet::close_over_case() {
  code_points_.closeOver(USET_CASE_INSENSITIVE);
  // Full case folding adds strings such as "ss" for U+00DF; JavaScript
  // compares code point by code point, so only the code points stay.
  code_points_.removeAllStrings();
  std::set<std::u32string> folded;
  for (const auto& s : strings_) folded.insert(fold_case(s));
  strings_ = std::move(folded);
}

bool ClassSet::empty() const { return code_points_.isEmpty() && strings_.empty(); }

std::string ClassSet::to_pcre2() const {
  std::string single;
  icu::UnicodeSet members = code_points_;
  members.removeAllStrings();
  // PCRE2 refuses surrogates in UTF mode. Removing them splits a full range into 0-d7ff and
  // e000-10ffff, and a set of nothing but surrogates ends up as the atom that cannot match.
  members.remove(0xD800, 0xDFFF);
  if (!members.isEmpty()) {
    single = "[";
    // ICU keeps ranges sorted and merged, so a, b, c and _ print as [\x{5f}a-c].
    for (std::int32_t i = 0; i < members.getRangeCount(); ++i) {
      const auto first = static_cast<char32_t>(members.getRangeStart(i));
      const auto last = static_cast<char32_t>(members.getRangeEnd(i));
      single += pcre2_literal(first);
      if (last != first) single += "-" + pcre2_literal(last);
    }
    single += "]";
  }
  if (strings_.empty()) return single.empty() ? std::string(kNeverMatches) : single;

  std::vector<const std::u32string*> ordered;
  for (const auto& s : strings_) ordered.push_back(&s);
  // PCRE2 takes the first alternative that fits, so a shorter string placed ahead of a longer one
  // with the same start would hide it. The stable sort keeps the set's order among equal lengths.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto* a, const auto* b) { return a->size() > b->size(); });
  std::string result = "(?:";
  bool first = true;
  auto alternative = [&](const std::string& text) {
    if (!first) result += "|";
    result += text;
    first = false;
  };
  for (const auto* s : ordered) {
    // An empty alternative matches anywhere and would cut off those after it, so it is held back
    // to the end: \q{abc|d|} prints as (?:abc|[d]|).
    if (s->empty()) continue;
    std::string text;
    for (char32_t c : *s) text += pcre2_literal(c);
    alternative(text);
  }
  if (!single.empty()) alternative(single);
  if (strings_.contains(std::u32string())) alternative("");
  return result + ")";
}

}  // namespace veltrano::regex
