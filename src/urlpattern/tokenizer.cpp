#include "urlpattern/tokenizer.h"

#include <optional>

#include "urlpattern/regex_unicode.h"

namespace veltrano::urlpattern {

namespace {

bool is_ascii(char32_t c) { return c < 0x80; }

class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {
    for (std::size_t pos = 0; pos < input.size();) {
      offsets_.push_back(pos);
      code_points_.push_back(regex::next_code_point(input, pos));
    }
    offsets_.push_back(input.size());
  }

  std::expected<std::vector<Token>, TypeError> run() {
    const std::size_t length = code_points_.size();
    while (index_ < length) {
      seek_and_get_next_code_point(index_);
      switch (code_point_) {
        case U'*':
          add_token_with_default_position_and_length(TokenType::kAsterisk);
          continue;
        case U'+':
        case U'?':
          add_token_with_default_position_and_length(TokenType::kOtherModifier);
          continue;
        case U'\\':
          if (!escaped_char()) return std::unexpected(*error_);
          continue;
        case U'{':
          add_token_with_default_position_and_length(TokenType::kOpen);
          continue;
        case U'}':
          add_token_with_default_position_and_length(TokenType::kClose);
          continue;
        case U':':
          if (!name()) return std::unexpected(*error_);
          continue;
        case U'(':
          if (!regexp()) return std::unexpected(*error_);
          continue;
        default:
          add_token_with_default_position_and_length(TokenType::kChar);
      }
    }
    add_token_with_default_length(TokenType::kEnd, index_, index_);
    return std::move(tokens_);
  }

 private:
  // "\" and the code point it escapes.
  bool escaped_char() {
    // 1. A backslash with nothing after it escapes nothing.
    if (index_ == code_points_.size() - 1) {
      return process_tokenizing_error(next_index_, index_, "incomplete escape");
    }
    // 2. The token's value is the escaped code point alone.
    const std::size_t escaped_index = next_index_;
    get_next_code_point();
    add_token_with_default_length(TokenType::kEscapedChar, next_index_, escaped_index);
    return true;
  }

  // ":" followed by a JavaScript identifier.
  bool name() {
    std::size_t name_position = next_index_;
    const std::size_t name_start = name_position;
    // 1. Take code points for as long as they may continue an identifier
    //    (the first must be able to start one).
    while (name_position < code_points_.size()) {
      seek_and_get_next_code_point(name_position);
      const bool first = name_position == name_start;
      const bool valid = first ? regex::is_identifier_start(code_point_)
                               : regex::is_identifier_part(code_point_);
      if (!valid) break;
      name_position = next_index_;
    }
    // 2. A colon without a name is a fault.
    if (name_position <= name_start) {
      return process_tokenizing_error(name_start, index_, "missing group name");
    }
    add_token_with_default_length(TokenType::kName, name_position, name_start);
    return true;
  }

  // "(" up to its matching ")": the text between is a regular expression,
  // which must be ASCII and may hold only non-capturing "(?" groups.
  bool regexp() {
    std::size_t depth = 1;
    std::size_t regexp_position = next_index_;
    const std::size_t regexp_start = regexp_position;
    std::optional<const char*> fault;

    while (regexp_position < code_points_.size()) {
      seek_and_get_next_code_point(regexp_position);
      // 1. Only ASCII, so that the expression reads the same everywhere.
      if (!is_ascii(code_point_)) {
        fault = "non-ASCII character in regular expression group";
        break;
      }
      // 2. "(?" at the very start would look like a group, not a pattern.
      if (regexp_position == regexp_start && code_point_ == U'?') {
        fault = "regular expression group starts with '?'";
        break;
      }
      // 3. An escape takes the next code point whatever it is.
      if (code_point_ == U'\\') {
        if (regexp_position == code_points_.size() - 1) {
          fault = "incomplete escape in regular expression group";
          break;
        }
        get_next_code_point();
        if (!is_ascii(code_point_)) {
          fault = "non-ASCII character in regular expression group";
          break;
        }
        regexp_position = next_index_;
        continue;
      }
      // 4. Parentheses nest; an inner group must not capture, since the
      //    captures are numbered by the pattern's own groups.
      if (code_point_ == U')') {
        if (--depth == 0) {
          regexp_position = next_index_;
          break;
        }
      } else if (code_point_ == U'(') {
        ++depth;
        if (regexp_position == code_points_.size() - 1) {
          fault = "unterminated regular expression group";
          break;
        }
        const std::size_t temporary_position = next_index_;
        get_next_code_point();
        if (code_point_ != U'?') {
          fault = "capturing group inside regular expression group";
          break;
        }
        next_index_ = temporary_position;
      }
      regexp_position = next_index_;
    }

    if (fault) return process_tokenizing_error(regexp_start, index_, *fault);
    if (depth != 0) {
      return process_tokenizing_error(regexp_start, index_, "unterminated regular expression group");
    }
    const std::size_t regexp_length = regexp_position - regexp_start - 1;
    if (regexp_length == 0) {
      return process_tokenizing_error(regexp_start, index_, "empty regular expression group");
    }
    add_token(TokenType::kRegexp, regexp_position, regexp_start, regexp_length);
    return true;
  }

  void get_next_code_point() { code_point_ = code_points_[next_index_++]; }

  void seek_and_get_next_code_point(std::size_t index) {
    next_index_ = index;
    get_next_code_point();
  }

  void add_token(TokenType type, std::size_t next_position, std::size_t value_position,
                 std::size_t value_length) {
    const std::size_t begin = offsets_[value_position];
    const std::size_t end = offsets_[value_position + value_length];
    tokens_.push_back(Token{type, offsets_[index_], std::string(input_.substr(begin, end - begin))});
    index_ = next_position;
  }

  void add_token_with_default_length(TokenType type, std::size_t next_position,
                                     std::size_t value_position) {
    add_token(type, next_position, value_position, next_position - value_position);
  }

  void add_token_with_default_position_and_length(TokenType type) {
    add_token_with_default_length(type, next_index_, index_);
  }

  bool process_tokenizing_error(std::size_t next_position, std::size_t value_position,
                                std::string_view reason) {
    if (policy_ == TokenizePolicy::kStrict) {
      error_ = TypeError{std::string(reason) + " at index " + std::to_string(index_)};
      return false;
    }
    add_token_with_default_length(TokenType::kInvalidChar, next_position, value_position);
    return true;
  }

  std::string_view input_;
  TokenizePolicy policy_;
  std::u32string code_points_;
  std::vector<std::size_t> offsets_;  // byte offset of each code point, then the input's size
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_index_ = 0;
  char32_t code_point_ = 0;
  std::optional<TypeError> error_;
};

}  // namespace

std::expected<std::vector<Token>, TypeError> tokenize(std::string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace veltrano::urlpattern
