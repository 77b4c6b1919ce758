#pragma once
// The tokenizer of URL pattern strings: splits a pattern into names (":id"),
// regular-expression groups ("(\\d+)"), wildcards, modifiers, braces, escaped
// and plain characters.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "urlpattern/error.h"

namespace veltrano::urlpattern {

enum class TokenType {
  kOpen,           // "{"
  kClose,          // "}"
  kRegexp,         // "(...)": value is the text between the parentheses
  kName,           // ":name": value is the name
  kChar,           // a code point with no special meaning
  kEscapedChar,    // "\x": value is the escaped code point
  kOtherModifier,  // "?" or "+"
  kAsterisk,       // "*": a wildcard or a modifier
  kEnd,            // the end of the pattern
  kInvalidChar,    // only under the lenient policy
};

struct Token {
  TokenType type = TokenType::kInvalidChar;
  std::size_t index = 0;  // byte offset of the token's first code point in the pattern
  std::string value;

  friend bool operator==(const Token&, const Token&) = default;
};

// The strict policy refuses malformed patterns; the lenient one, used when a
// whole URL-like string is split into components, turns each fault into an
// invalid-char token and goes on.
enum class TokenizePolicy { kStrict, kLenient };

// `input` must be well-formed UTF-8. The list always ends with an end token.
std::expected<std::vector<Token>, TypeError> tokenize(std::string_view input, TokenizePolicy policy);

}  // namespace veltrano::urlpattern
