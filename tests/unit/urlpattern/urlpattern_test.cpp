// What the shared conformance data does not cover: the tokenizer on its own,
// the exact error texts, matching parsed URLs in place, the shortcuts that
// skip the regular expression, and ill-formed UTF-8 input.
#include <gtest/gtest.h>

#include "urlpattern/regex.h"
#include "urlpattern/regex_unicode.h"
#include "url/url.h"
#include "urlpattern/urlpattern.h"
#include "urlpattern/tokenizer.h"

namespace veltrano::urlpattern {
namespace {

using T = TokenType;

// The input is a NUL-terminated literal, so a case cannot contain a NUL character.
struct TokenizeCase {
  const char* input;
  TokenizePolicy policy;
  std::vector<std::pair<TokenType, std::string>> tokens;  // without the end token
};

class Tokenizer : public ::testing::TestWithParam<TokenizeCase> {};

TEST_P(Tokenizer, SplitsPatterns) {
  const auto tokens = tokenize(GetParam().input, GetParam().policy);
  ASSERT_TRUE(tokens) << tokens.error().message;
  std::vector<std::pair<TokenType, std::string>> actual;
  // Only type and text are compared; token positions are left to the error cases, whose messages
  // carry an index.
  for (const Token& token : *tokens) actual.emplace_back(token.type, token.value);
  auto expected = GetParam().tokens;
  // Added here so that each case also checks for exactly one end token, empty and in last place.
  expected.emplace_back(T::kEnd, "");
  EXPECT_EQ(actual, expected);
}

// Values leave out the syntax around them: ":id" gives "id", "(\d+)" gives "\d+", and an escaped
// colon gives ":" without its backslash. In the lenient case "a:(x" the colon has no name after it
// and the group never closes, so each becomes a one-character invalid token and scanning resumes
// at the next character, which makes "x" an ordinary char.
INSTANTIATE_TEST_SUITE_P(
    Patterns, Tokenizer,
    ::testing::Values(
        TokenizeCase{"/:id(\\d+)?", TokenizePolicy::kStrict,
                     {{T::kChar, "/"}, {T::kName, "id"}, {T::kRegexp, "\\d+"}, {T::kOtherModifier, "?"}}},
        TokenizeCase{"{a\\:}*+", TokenizePolicy::kStrict,
                     {{T::kOpen, "{"},
                      {T::kChar, "a"},
                      {T::kEscapedChar, ":"},
                      {T::kClose, "}"},
                      {T::kAsterisk, "*"},
                      {T::kOtherModifier, "+"}}},
        // names follow JavaScript identifiers, beyond the BMP too
        TokenizeCase{":caf\xC3\xA9-:\xF0\xA0\x80\x80", TokenizePolicy::kStrict,
                     {{T::kName, "caf\xC3\xA9"}, {T::kChar, "-"}, {T::kName, "\xF0\xA0\x80\x80"}}},
        TokenizeCase{"(a(?:b))", TokenizePolicy::kStrict, {{T::kRegexp, "a(?:b)"}}},
        // the lenient policy turns each fault into an invalid-char token
        TokenizeCase{"a:(x", TokenizePolicy::kLenient,
                     {{T::kChar, "a"}, {T::kInvalidChar, ":"}, {T::kInvalidChar, "("}, {T::kChar, "x"}}},
        TokenizeCase{"x\\", TokenizePolicy::kLenient, {{T::kChar, "x"}, {T::kInvalidChar, "\\"}}}));

struct TokenizeError {
  const char* input;
  const char* message;
};

class TokenizerError : public ::testing::TestWithParam<TokenizeError> {};

TEST_P(TokenizerError, RefusesMalformedPatterns) {
  const auto tokens = tokenize(GetParam().input, TokenizePolicy::kStrict);
  ASSERT_FALSE(tokens);
  EXPECT_EQ(tokens.error().message, GetParam().message);
}

// Indices count from 0 and point to where the faulty token starts. In "ab\" the backslash is at 2.
// Faults inside a group are reported at its opening parenthesis, so "(a\" gives 0 although the
// backslash itself is at 2.
INSTANTIATE_TEST_SUITE_P(
    Strict, TokenizerError,
    ::testing::Values(TokenizeError{"ab\\", "incomplete escape at index 2"},
                      TokenizeError{"a:-", "missing group name at index 1"},
                      TokenizeError{"(caf\xC3\xA9)", "non-ASCII character in regular expression group at index 0"},
                      TokenizeError{"/(?x)", "regular expression group starts with '?' at index 1"},
                      TokenizeError{"(a(b))", "capturing group inside regular expression group at index 0"},
                      TokenizeError{"(a(?:b)", "unterminated regular expression group at index 0"},
                      TokenizeError{"x()", "empty regular expression group at index 1"},
                      TokenizeError{"(a\\", "incomplete escape in regular expression group at index 0"}));

struct CreateError {
  // Holds either form of the first argument; std::visit in the test picks the create() overload
  // that fits.
  std::variant<std::string, Init> input;
  std::optional<std::string> base_url;
  const char* message;
};

// Shows the expected message as the parameter's text, since the input may be a whole dictionary.
void PrintTo(const CreateError& c, std::ostream* out) { *out << c.message; }

class UrlPatternCreateError : public ::testing::TestWithParam<CreateError> {};

TEST_P(UrlPatternCreateError, NamesTheComponentAndTheFault) {
  const CreateError& c = GetParam();
  const auto pattern =
      std::visit([&](const auto& input) { return UrlPattern::create(input, c.base_url); }, c.input);
  ASSERT_FALSE(pattern);
  EXPECT_EQ(pattern.error().message, c.message);
}

// Most messages nest: component and pattern first, then the fault. For "/{a" the missing brace is
// reported at index 3, the end of the text. A constructor string reports only the part at fault,
// here the protocol rather than the whole string. The last case quotes the generated expression,
// so it also fixes the `^(?:...)$` wrapping and the escaped slash.
INSTANTIATE_TEST_SUITE_P(
    Messages, UrlPatternCreateError,
    ::testing::Values(
        CreateError{"/books", std::nullopt, "Invalid pattern \"/books\": a relative pattern needs a base URL"},
        CreateError{Init{.pathname = "/a"}, "https://example.com",
                    "A base URL cannot be given beside a dictionary; use its baseURL member"},
        CreateError{Init{.pathname = "/a", .base_url = "not a url"}, std::nullopt, "Invalid base URL \"not a url\""},
        CreateError{Init{.hostname = "bad host"}, std::nullopt,
                    "Invalid hostname pattern \"bad host\": Invalid hostname \"bad host\""},
        CreateError{Init{.port = "99999"}, std::nullopt, "Invalid port pattern \"99999\": Invalid port \"99999\""},
        CreateError{Init{.hostname = "[\\:\\:xy]"}, std::nullopt,
                    "Invalid hostname pattern \"[\\:\\:xy]\": Invalid IPv6 hostname \"[::xy]\""},
        CreateError{"caf\xC3\xA9://x", std::nullopt,
                    "Invalid protocol pattern \"caf\xC3\xA9\": Invalid protocol \"caf\xC3\xA9\""},
        CreateError{Init{.pathname = "/:id/:id"}, std::nullopt,
                    "Invalid pathname pattern \"/:id/:id\": duplicate group name 'id'"},
        CreateError{Init{.pathname = "/{a"}, std::nullopt, "Invalid pathname pattern \"/{a\": missing '}' at index 3"},
        CreateError{Init{.pathname = "/a}"}, std::nullopt, "Invalid pathname pattern \"/a}\": unexpected '}' at index 2"},
        CreateError{Init{.search = "(a"}, std::nullopt,
                    "Invalid search pattern \"(a\": unterminated regular expression group at index 0"},
        CreateError{Init{.pathname = "/(\\m)"}, std::nullopt,
                    "Invalid pathname pattern \"/(\\m)\": Invalid regular expression: /^(?:\\/(\\m))$/v: "
                    "Invalid escape"}));

// The "*" takes "a.b" and, having no name, is called "0". The path "/books" matches without a
// trailing slash because the slash before ":id?" is optional along with the name. The group "id"
// is still listed, but unset.
TEST(UrlPattern, ExecReportsGroupsInPatternOrderWithUnsetOptionals) {
  const auto pattern = UrlPattern::create("https://*.example.com/:section/:id?");
  ASSERT_TRUE(pattern) << pattern.error().message;
  const auto result = pattern->exec("https://a.b.example.com/books");
  // Two layers are checked: the outer one tells whether exec() ran without error, the inner one
  // whether the URL matched.
  ASSERT_TRUE(result && *result);
  const MatchResult& match = **result;
  EXPECT_EQ(match.component(ComponentId::kHostname).groups, (Groups{{"0", "a.b"}}));
  EXPECT_EQ(match.component(ComponentId::kPathname).groups,
            (Groups{{"section", "books"}, {"id", std::nullopt}}));
  EXPECT_EQ(std::get<std::string>(match.inputs.at(0)), "https://a.b.example.com/books");
}

TEST(UrlPattern, ReportsRegexpGroups) {
  // Plain names and wildcards do not count, only groups with an expression of their own. One such
  // group in a single component is enough, as the hash case shows.
  EXPECT_FALSE(UrlPattern::create("https://example.com/:id/*")->has_regexp_groups());
  EXPECT_TRUE(UrlPattern::create("https://example.com/:id(\\d+)")->has_regexp_groups());
  EXPECT_TRUE(UrlPattern::create(Init{.hash = "(a|b)"})->has_regexp_groups());
}

// The byte FF becomes U+FFFD, whose UTF-8 form EF BF BD is then percent-encoded in the pathname.
// The input holds a different bad byte, C0, yet it ends as the same character and so matches.
TEST(UrlPattern, ReadsIllFormedUtf8AsReplacementCharacters) {
  const auto pattern = UrlPattern::create(Init{.pathname = "/a\xFF"});
  ASSERT_TRUE(pattern) << pattern.error().message;
  EXPECT_EQ(pattern->pattern_string(ComponentId::kPathname), "/a%EF%BF%BD");
  EXPECT_EQ(pattern->test(Init{.pathname = "/a\xC0"}), true);
}

// test() on a parsed URL views its components in place; it must agree with
// exec() on the same URL, which builds every result.
TEST(UrlPattern, MatchingAParsedUrlAgreesWithExec) {
  // Every pattern is tried on every URL, 8 by 11, so most pairs are there to check refusals. The
  // patterns mix literals, wildcards, named groups and optional parts across the components.
  const std::vector<std::string> patterns = {
      "https://example.com",   "https://*.example.com",      "http{s}?://example.com:8080/a/*",
      "data\\:*",              "https://:user@example.com",  "https://example.com/*?q=:v#:frag",
      "file:///tmp/:name.txt", "https://[\\:\\:1]/"};
  // Some entries are near misses or equivalents: "xexample.com" lacks the dot that "*.example.com"
  // needs, and ":443" is the default port for https, which parsing drops.
  const std::vector<std::string> urls = {
      "https://example.com/",        "https://example.com:443/x?y#z", "https://a.example.com/",
      "http://example.com:8080/a/b", "https://example.com:8080/a/b",  "data:text/plain,hi",
      "https://me@example.com/",     "https://example.com/p?q=1#top", "file:///tmp/notes.txt",
      "https://[::1]/",              "https://xexample.com/"};
  for (const auto& text : patterns) {
    const auto pattern = UrlPattern::create(text);
    ASSERT_TRUE(pattern) << text << ": " << pattern.error().message;
    for (const auto& address : urls) {
      const auto url = url::parse(address);
      ASSERT_TRUE(url) << address;
      // exec() on the parsed URL is the reference; both forms of test() below are held against it.
      const bool expected = pattern->exec(*url).has_value();
      EXPECT_EQ(pattern->test(*url), expected) << text << " against " << address;
      // This overload takes the address as text and its result can hold an error, so the
      // comparison passes only if there is no error and the answer agrees.
      EXPECT_EQ(pattern->test(address), expected) << text << " against " << address;
    }
  }
}

// Components made only of "*" or of literal text are matched without their
// regular expression; the answer must be the expression's.
// A repeated segment group over a very long path backtracks deeper than
// the regular-expression JIT's stack allows; the URL still matches.
TEST(UrlPattern, RepeatedSegmentsMatchVeryLongPaths) {
  // The path is 30,000 bytes in 10,000 segments. The first pattern repeats one group over all of
  // them; the second takes one segment for ":a" and leaves 9,999 to ":b*".
  std::string path;
  for (int i = 0; i < 10000; ++i) path += "/ab";
  for (const char* text : {"https://x/:rest+", "https://x/:a/:b*"}) {
    const auto pattern = UrlPattern::create(text);
    ASSERT_TRUE(pattern) << pattern.error().message;
    EXPECT_TRUE(*pattern->test("https://x" + path)) << text;
    EXPECT_TRUE(pattern->test(*url::parse("https://x" + path))) << text;
  }
}

TEST(Component, ShortcutsAnswerAsTheirExpressions) {
  // Component::compile() takes a callback that encodes literal text. Returning the text unchanged
  // keeps line breaks and other raw characters out of the encoder's hands and cannot fail.
  const auto identity = [](std::string_view text) -> std::expected<std::string, TypeError> {
    return std::string(text);
  };
  // Line terminators are the critical subjects: "." in the expression matches none of them, so a
  // shortcut for "*" must refuse "ab\nc", "a\rb" and the one ending in U+2028. "abcd" and "xabc"
  // check that literals match the whole subject, and "ABC" checks case.
  const std::vector<std::string> subjects = {"",    "abc",  "ab\nc", "a\rb", "x\xE2\x80\xA8", "ABC",
                                             "abcd", "xabc", "\nabc", "bc",   "xbc"};
  // The empty pattern accepts only the empty subject. The last two end in literal text: on "xbc"
  // they capture "x", on "bc" the empty string, and on "abcd" they fail.
  for (const char* text : {"*", "abc", "", ":name(.*)", "*bc", ":rest(.*)bc"}) {
    const auto component = Component::compile(text, identity, kDefaultOptions);
    ASSERT_TRUE(component) << text;
    // Compiling the component's own expression directly gives an answer that no shortcut has
    // touched.
    const auto regex = regex::Regex::compile(component->regular_expression());
    ASSERT_TRUE(regex);
    for (const auto& subject : subjects) {
      EXPECT_EQ(component->test(subject), regex->search(subject)) << text << " on " << subject;
      regex::Captures captures;
      const auto result = component->exec(subject);
      // The search also fills `captures`, which the group comparison below reads.
      ASSERT_EQ(result.has_value(), regex->search(subject, captures)) << text << " on " << subject;
      if (!result) continue;
      // captures[0] is the whole match and has no named counterpart, hence one entry more and the
      // shift by one in the loop.
      ASSERT_EQ(result->groups.size() + 1, captures.size());
      for (std::size_t i = 0; i < result->groups.size(); ++i) {
        EXPECT_EQ(result->groups[i].second, captures[i + 1]) << text << " on " << subject;
      }
    }
  }
}

// The count depends on how far a sequence is still a valid prefix: one replacement covers that
// prefix, and each byte that cannot continue it starts anew.
TEST(Utf8, IllFormedSequencesBecomeOneReplacementEach) {
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(regex::to_well_formed("a\xC3\xA9z"), "a\xC3\xA9z");
  // A replacement character already in the input is well formed and passes through unchanged.
  EXPECT_EQ(regex::to_well_formed("\xEF\xBF\xBD"), replacement);
  EXPECT_EQ(regex::to_well_formed("\xC0\xAF"), replacement + replacement);      // overlong
  // After ED only 80 to 9F may follow, so A0 breaks the sequence at once and the three bytes are
  // replaced one by one.
  EXPECT_EQ(regex::to_well_formed("\xED\xA0\x80"), replacement + replacement + replacement);  // surrogate
  // These three bytes are a valid start of a four-byte sequence, so together they become a single
  // replacement.
  EXPECT_EQ(regex::to_well_formed("\xF0\x9F\x98"), replacement);              // truncated
  // After F4 the highest second byte is 8F, because code points end at U+10FFFF. 90 is beyond
  // that, so all four bytes stand alone.
  EXPECT_EQ(regex::to_well_formed("\xF4\x90\x80\x80"), replacement + replacement + replacement + replacement);
}

}  // namespace
}  // namespace veltrano::urlpattern
