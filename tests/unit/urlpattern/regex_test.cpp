// The JavaScript-syntax regular expressions: where JavaScript and PCRE2
// disagree, the JavaScript answer is the one expected.
#include <gtest/gtest.h>

#include "urlpattern/regex.h"

namespace veltrano::regex {
namespace {

struct MatchCase {
  const char* pattern;
  bool ignore_case;
  const char* subject;
  // The expected captures, [0] first; nullptr for an unset group. Empty
  // when the subject must not match.
  std::vector<const char*> captures;
};

class RegexMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(RegexMatch, FindsJavaScriptCaptures) {
  const MatchCase& c = GetParam();
  const auto regex = Regex::compile(c.pattern, {.ignore_case = c.ignore_case});
  ASSERT_TRUE(regex) << regex.error().message;
  Captures captures;
  const bool matched = regex->search(c.subject, captures);
  EXPECT_EQ(regex->search(c.subject), matched);
  // PCRE2's interpreter, used where the JIT is skipped, answers alike.
  const auto interpreted = Regex::compile(c.pattern, {.ignore_case = c.ignore_case}, Regex::Jit::kSkip);
  Captures interpreted_captures;
  EXPECT_EQ(interpreted->search(c.subject, interpreted_captures), matched);
  if (matched) {
    EXPECT_EQ(interpreted_captures, captures);
  }
  ASSERT_EQ(matched, !c.captures.empty()) << regex->translated();
  if (!matched) return;
  ASSERT_EQ(captures.size(), c.captures.size());
  for (std::size_t i = 0; i < captures.size(); ++i) {
    if (c.captures[i] == nullptr) {
      EXPECT_FALSE(captures[i]) << "group " << i << " is \"" << *captures[i] << "\"";
    } else {
      ASSERT_TRUE(captures[i]) << "group " << i << " is unset";
      EXPECT_EQ(*captures[i], c.captures[i]) << "group " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Semantics, RegexMatch,
    ::testing::Values(
        // search from the start, not anchored; captures by number
        MatchCase{"b(c)", false, "abcd", {"bc", "c"}},
        MatchCase{"^(a+?)(a*)$", false, "aaa", {"aaa", "a", "aa"}},
        // "." is one code point but no line terminator
        MatchCase{"^.$", false, "\xC3\xA9", {"\xC3\xA9"}},
        MatchCase{"^.$", false, "\xE2\x80\xA8", {}},
        MatchCase{"^.$", false, "\r", {}},
        MatchCase{"^(?s:.)$", false, "\n", {"\n"}},
        // "$" is the very end, not before a final newline
        MatchCase{"^a$", false, "a\n", {}},
        // \d and \w are ASCII; \s is JavaScript's white space
        MatchCase{"^\\d$", false, "\xD9\xA3", {}},
        MatchCase{"^\\w$", false, "\xC3\xA9", {}},
        MatchCase{"^\\s$", false, "\xEF\xBB\xBF", {"\xEF\xBB\xBF"}},
        MatchCase{"^\\s$", false, "\xC2\x85", {}},
        MatchCase{"^\\W$", false, "\xC3\xA9", {"\xC3\xA9"}},
        // escapes
        MatchCase{"^\\u{1F600}\\u0041\\x42\\cJ$", false, "\xF0\x9F\x98\x80" "AB\n", {"\xF0\x9F\x98\x80" "AB\n"}},
        MatchCase{"^\\uD83D\\uDE00$", false, "\xF0\x9F\x98\x80", {"\xF0\x9F\x98\x80"}},
        MatchCase{"\\uD83D", false, "\xF0\x9F\x98\x80", {}},
        // back references: unset groups match empty
        MatchCase{"^(?:(a)|b)\\1$", false, "b", {"b", nullptr}},
        MatchCase{"^(?<x>a)\\k<x>$", false, "aa", {"aa", "a"}},
        MatchCase{"^\\k<x>(?<x>a)$", false, "a", {"a", "a"}},
        // an optional group whose only iteration is empty does not take part
        MatchCase{"^(.*)(.*)?$", false, "ab", {"ab", "ab", nullptr}},
        MatchCase{"^(a*)?b$", false, "b", {"b", nullptr}},
        // a repeated group's nested captures start afresh each iteration
        MatchCase{"^((a)|b)+$", false, "ab", {"ab", "b", nullptr}},
        // class set operations, nested classes and strings
        MatchCase{"^[[a-z]--[aeiou]]+$", false, "xyz", {"xyz"}},
        MatchCase{"^[[a-z]--[aeiou]]+$", false, "xaz", {}},
        MatchCase{"^[\\w&&\\d]$", false, "7", {"7"}},
        MatchCase{"^[\\w&&\\d]$", false, "a", {}},
        MatchCase{"^[\\q{abc|d}x]", false, "abcd", {"abc"}},
        MatchCase{"^[\\q{}a]$", false, "", {""}},
        MatchCase{"^[^]$", false, "\n", {"\n"}},
        MatchCase{"^[]$", false, "", {}},
        MatchCase{"^[\\-\\&]+$", false, "-&", {"-&"}},
        // properties, exact names only
        MatchCase{"^\\p{Lu}\\p{Script=Greek}\\P{L}$", false, "\xC3\x89\xCE\xB1" "1", {"\xC3\x89\xCE\xB1" "1"}},
        MatchCase{"^\\p{RGI_Emoji}$", false, "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"}},
        // ignore case: literals, classes and their complements
        MatchCase{"^k$", true, "\xE2\x84\xAA", {"\xE2\x84\xAA"}},
        MatchCase{"^[a-c]+$", true, "AbC", {"AbC"}},
        MatchCase{"^[^a]$", true, "A", {}},
        MatchCase{"^[[a-z]--A]$", true, "a", {}},
        MatchCase{"^\\P{Lu}$", true, "a", {}},
        MatchCase{"^(?i:a)b$", false, "Ab", {"Ab"}},
        MatchCase{"^(?i:a)b$", false, "AB", {}},
        MatchCase{"^(?-i:a)b$", true, "aB", {"aB"}},
        MatchCase{"^(?-i:a)b$", true, "AB", {}},
        // multiline assertions know all four line terminators
        MatchCase{"(?m:^b$)", false, "a\rb\xE2\x80\xA8", {"b"}},
        // lookaround
        MatchCase{"(?<=\\$)\\d+(?!px)", false, "cost $42", {"42"}},
        // subjects that are not UTF-8 never match
        MatchCase{"a", false, "a\xFF", {}}));

struct ErrorCase {
  const char* pattern;
  const char* message;
};

class RegexError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RegexError, IsRefusedWithItsReason) {
  const auto regex = Regex::compile(GetParam().pattern);
  ASSERT_FALSE(regex) << regex->translated();
  EXPECT_EQ(regex.error().message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Syntax, RegexError,
    ::testing::Values(
        // forms PCRE2 knows and JavaScript does not
        ErrorCase{"(?R)", "Invalid regular expression: /(?R)/v: Invalid group"},
        ErrorCase{"\\H", "Invalid regular expression: /\\H/v: Invalid escape"},
        ErrorCase{"\\m", "Invalid regular expression: /\\m/v: Invalid escape"},
        ErrorCase{"a++", "Invalid regular expression: /a++/v: Nothing to repeat"},
        ErrorCase{"(?<n>a)(?P=n)", "Invalid regular expression: /(?<n>a)(?P=n)/v: Invalid group"},
        ErrorCase{"\\-", "Invalid regular expression: /\\-/v: Invalid escape"},
        // Unicode-mode rules
        ErrorCase{"]", "Invalid regular expression: /]/v: Lone quantifier brackets"},
        ErrorCase{"a{,2}", "Invalid regular expression: /a{,2}/v: Lone quantifier brackets"},
        ErrorCase{"*", "Invalid regular expression: /*/v: Nothing to repeat"},
        ErrorCase{"(?=a)*", "Invalid regular expression: /(?=a)*/v: Nothing to repeat"},
        ErrorCase{"a{2,1}", "Invalid regular expression: /a{2,1}/v: numbers out of order in {} quantifier"},
        ErrorCase{"(a", "Invalid regular expression: /(a/v: Unterminated group"},
        ErrorCase{"a)", "Invalid regular expression: /a)/v: Unmatched ')'"},
        ErrorCase{"\\2(a)", "Invalid regular expression: /\\2(a)/v: Invalid escape"},
        ErrorCase{"\\k<y>(?<x>a)", "Invalid regular expression: /\\k<y>(?<x>a)/v: Invalid named capture referenced"},
        ErrorCase{"(?<x>a)(?<x>b)", "Invalid regular expression: /(?<x>a)(?<x>b)/v: Duplicate capture group name"},
        ErrorCase{"(?<1x>a)", "Invalid regular expression: /(?<1x>a)/v: Invalid capture group name"},
        ErrorCase{"\\01", "Invalid regular expression: /\\01/v: Invalid decimal escape"},
        ErrorCase{"\\u{110000}", "Invalid regular expression: /\\u{110000}/v: Invalid Unicode escape"},
        ErrorCase{"(?ii:a)", "Invalid regular expression: /(?ii:a)/v: Invalid flags in group modifiers"},
        ErrorCase{"(?-:a)", "Invalid regular expression: /(?-:a)/v: Invalid flags in group modifiers"},
        // v-mode classes
        ErrorCase{"[a-]", "Invalid regular expression: /[a-]/v: Invalid character in character class"},
        ErrorCase{"[(]", "Invalid regular expression: /[(]/v: Invalid character in character class"},
        ErrorCase{"[z-a]", "Invalid regular expression: /[z-a]/v: Range out of order in character class"},
        ErrorCase{"[ab&&c]", "Invalid regular expression: /[ab&&c]/v: Invalid set operation in character class"},
        ErrorCase{"[a&&&b]", "Invalid regular expression: /[a&&&b]/v: Invalid character in character class"},
        ErrorCase{"[a--b c]", "Invalid regular expression: /[a--b c]/v: Invalid set operation in character class"},
        ErrorCase{"[a!!b]", "Invalid regular expression: /[a!!b]/v: Invalid set operation in character class"},
        ErrorCase{"[^\\q{ab}]", "Invalid regular expression: /[^\\q{ab}]/v: Negated character class may contain strings"},
        ErrorCase{"[abc", "Invalid regular expression: /[abc/v: Unterminated character class"},
        ErrorCase{"\\p{letter}", "Invalid regular expression: /\\p{letter}/v: Invalid property name \\p{letter}"},
        ErrorCase{"\\p{Script=Foo}", "Invalid regular expression: /\\p{Script=Foo}/v: Invalid property name \\p{Script=Foo}"},
        ErrorCase{"\\P{RGI_Emoji}", "Invalid regular expression: /\\P{RGI_Emoji}/v: Invalid property name \\P{RGI_Emoji}"},
        // valid JavaScript that PCRE2 10.42 cannot run
        ErrorCase{"(?<=a+)b",
                  "Invalid regular expression: /(?<=a+)b/v: not supported by this engine (lookbehind assertion "
                  "is not fixed length)"}));

// Deep backtracking over a long subject outgrows the JIT's own stack; the
// match must still be found, as JavaScript finds it.
TEST(Regex, MatchesLongSubjectsBeyondTheJitStack) {
  const auto regex = Regex::compile("^(?:([^\\/#\\?]+?){2,})$");
  ASSERT_TRUE(regex) << regex.error().message;
  const std::string subject(5000, 'a');
  Captures captures;
  ASSERT_TRUE(regex->search(subject, captures));
  EXPECT_EQ(captures[0], subject);
  EXPECT_EQ(captures[1], "a");
  EXPECT_TRUE(regex->search(subject));
}

TEST(Regex, CountsCapturingGroupsOnly) {
  const auto regex = Regex::compile("(a)(?:b)(?<n>c)(?=d)(?:(e))?");
  ASSERT_TRUE(regex);
  EXPECT_EQ(regex->group_count(), 3u);
}

}  // namespace
}  // namespace veltrano::regex
