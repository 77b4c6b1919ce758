#include "support/glob.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <string>

namespace veltrano::support {
namespace {

struct GlobCase {
  const char* pattern;
  const char* text;
  bool matches;
};

// Texts in plain ASCII: the matcher must agree with fnmatch(3) without flags
// (the test process never leaves the C locale, where fnmatch works on bytes).
const GlobCase ascii_cases[] = {
    // Literals are matched whole and case-sensitively.
    {"main", "main", true},
    {"main", "Main", false},
    {"main", "main2", false},
    {"main", "mai", false},
    {"", "", true},
    {"", "a", false},
    // "*" takes any run, empty and across "/", which address scopes rely on.
    {"*", "", true},
    {"*", "anything/at/all", true},
    {"ma*", "main", true},
    {"*in", "main", true},
    {"m*n", "mn", true},
    {"m*n", "main", true},
    {"m*n", "mains", false},
    {"a*b*c", "aXbYbZc", true},
    {"a*b*c", "aXbYbZ", false},
    {"**", "x", true},
    {"https://*", "https://veltrano.com/app?q=1#top", true},
    {"https://*", "http://veltrano.com/", false},
    {"mailto:*", "mailto:someone@example.com", true},
    {"tel:*", "mailto:tel:1", false},
    {"http://*", "https://example.com", false},
    {"*.example.com/*", "https://a.b.example.com/x/y", true},
    // "?" is exactly one character, "/" included.
    {"?", "", false},
    {"?", "/", true},
    {"ma?n", "main", true},
    {"ma?n", "man", false},
    // Classes.
    {"[abc]", "b", true},
    {"[abc]", "d", false},
    {"[a-c]x", "bx", true},
    {"[a-c]x", "dx", false},
    {"[!a-c]", "d", true},
    {"[!a-c]", "a", false},
    {"[^a-c]", "d", true},
    {"[!a]", "/", true},
    {"[]]", "]", true},
    {"[!]]", "]", false},
    {"[!]]", "a", true},
    {"[a-]", "-", true},
    {"[]-a]", "]", true},
    {"[]-a]", "b", false},
    {"[a-c-e]", "-", true},
    {"[a-c-e]", "d", false},
    {"[z-a]", "m", false},
    {"[\\]]", "]", true},
    {"[[:alpha:]]", "q", true},
    {"[[:alpha:]]", "7", false},
    {"[[:digit:][:upper:]]", "Q", true},
    {"[[:digit:][:upper:]]", "q", false},
    {"[[:alpha:]-z]", "-", true},
    {"[[:punct:]]", "!", true},
    {"[[:space:]]", "\t", true},
    {"[[:xdigit:]]", "F", true},
    {"[[:xdigit:]]", "g", false},
    {"[[.a.]]", "a", true},
    {"[[=a=]]", "a", true},
    {"[[:foo:]]", "a", false},
    // A collating element of more than one character matches nothing (and
    // the class must still be read to its end).
    {"[[.ab.]x]", "x", false},
    {"[[=ab=]]", "a", false},
    {"[[..]x]", "x", false},
    {"[*[.a.][=/b=]", "*", false},
    // An unclosed "[" stands for itself.
    {"[ab", "[ab", true},
    {"[ab", "a", false},
    {"[", "[", true},
    {"[!]", "[!]", true},
    // Escapes.
    {"\\*", "*", true},
    {"\\*", "a", false},
    {"a\\?", "a?", true},
    {"a\\?", "ab", false},
    {"a\\", "a\\", false},
    {"a\\", "a", false},
};

TEST(GlobMatch, AsciiCasesAgreeWithFnmatch) {
  for (const auto& c : ascii_cases) {
    SCOPED_TRACE(std::string("pattern '") + c.pattern + "' text '" + c.text + "'");
    EXPECT_EQ(glob_match(c.pattern, c.text), c.matches);
    EXPECT_EQ(fnmatch(c.pattern, c.text, 0) == 0, c.matches) << "fnmatch disagrees with the table";
  }
}

TEST(GlobMatch, UnicodeTextCountsCharactersNotBytes) {
  const GlobCase cases[] = {
      {"?", "\xC3\xA9", true},                 // é, two bytes
      {"??", "\xC3\xA9", false},
      {"caf?", "caf\xC3\xA9", true},
      {"[\xC3\xA9\xC3\xA8]", "\xC3\xA8", true},  // è in a class of é and è
      {"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true},  // range by code point
      {"[!\xC3\xA9]", "\xC3\xA8", true},
      {"?", "\xF0\x9F\x98\x80", true},          // a four-byte character
      {"*\xE2\x82\xAC", "price \xE2\x82\xAC", true},
      // A stray byte is a character of its own and equals only itself.
      {"?", "\xFF", true},
      {"a?b", "a\xC3" "b", true},
      {"\xFF", "\xFE", false},
      {"[[:alpha:]]", "\xC3\xA9", false},  // the named classes are ASCII only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("pattern '") + c.pattern + "' text '" + c.text + "'");
    EXPECT_EQ(glob_match(c.pattern, c.text), c.matches);
  }
}

TEST(GlobMatch, ManyStarsOverALongText) {
  // Backtracking that retried every star combination would not finish.
  const std::string pattern = "*a*a*a*a*a*a*a*a*a*a*a*a*b";
  const std::string text(5000, 'a');
  EXPECT_FALSE(glob_match(pattern, text));
  EXPECT_TRUE(glob_match(pattern, text + "b"));
}

}  // namespace
}  // namespace veltrano::support
