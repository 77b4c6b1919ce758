// Fuzzes the glob matcher. An input is
//   PATTERN "\n" TEXT
// with TEXT the rest, line feeds included.
//
// Checked: on ASCII, where locales play no part, it agrees with the C
// library's fnmatch(3) with no flags, whose rules it follows (named
// bracket elements aside, see below); any text
// matches "*" and matches itself with every ASCII character escaped.
#include <fnmatch.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "input_lines.h"
#include "support/glob.h"

namespace veltrano::fuzz {
namespace {

bool plain_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c > 0 && static_cast<unsigned char>(c) < 0x80; });
}

// Whether the pattern holds "[:", "[." or "[=". These are left out of the
// comparison with the C library, which reads them one way while it looks
// for a match and another way once a member has matched: "[x[=]" matches
// "=" but not "x" there, and an unknown or unclosed class name such as
// "[x[:a-z:]]" counts only if no member before it matched. This matcher
// reads a bracket the same way whatever the text, and refuses a class with
// an unknown name or a collating element of more than one character, as
// its header says; the standard leaves these undefined.
bool has_bracket_names(std::string_view pattern) {
  return pattern.find("[:") != pattern.npos || pattern.find("[.") != pattern.npos ||
         pattern.find("[=") != pattern.npos;
}

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x80) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::vector<std::string> seeds() {
  return {"https://*\nhttps://veltrano.com/app",
          "*\nmain",
          "main-[0-9]?\nmain-7x",
          "[!a-c]*[[:digit:]][^]x]\nd99y",
          "[]-]\\*[.a.][=b=]\n]*ab",
          "\\\n\\",
          "[[:foo:]]\nf",
          "a*b*c*d*e*f*g*h*i*j\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
          "?\xc3\xa9[\xc3\xa0-\xc3\xbf]\nx\xc3\xa9\xc3\xa8",
          "[a\ntext"};
}

std::vector<std::string> dictionary() {
  return {"*", "?", "[", "]", "[!", "[^", "\\", "-", "[:alpha:]", "[:digit:]", "[:space:]", "[:upper:]",
          "[:punct:]", "[:xdigit:]", "[.", ".]", "[=", "=]", "/", "\xc3\xa9", "\xff"};
}

}  // namespace veltrano::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrano;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string pattern(fuzz::take_line(input));
  const std::string text(input);

  const bool matched = support::glob_match(pattern, text);
  // The C library retries every way of sharing the text among the stars,
  // which takes exponential time; a few stars keep it short.
  const bool few_stars = std::ranges::count(pattern, '*') <= 4;
  if (few_stars && fuzz::plain_ascii(pattern) && fuzz::plain_ascii(text) && !fuzz::has_bracket_names(pattern)) {
    fuzz::check(matched == (::fnmatch(pattern.c_str(), text.c_str(), 0) == 0));
  }
  fuzz::check(support::glob_match("*", text));
  fuzz::check(support::glob_match(fuzz::escaped(text), text));
  return 0;
}
