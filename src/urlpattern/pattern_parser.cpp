/*
 * Turns a component's pattern string into a list of parts in one left-to-right pass over its
 * tokens. At each position the parser tries a group, literal text, a braced group and last the
 * end, and the helpers move a shared index only when a token matches. Literal text gathers in a
 * pending buffer, which is encoded and added as one part before any later part, so the list keeps
 * the source order. Helpers signal failure by returning false with the error stored, and run()
 * returns that error. Nothing resets the state, so a parser object serves one run.
 */
#include "urlpattern/pattern_parser.h"

#include <optional>
#include <vector>

#include "urlpattern/regex_unicode.h"
#include "urlpattern/tokenizer.h"

namespace veltrano::urlpattern {

namespace {

// Converts a byte offset to the code point count used in messages: in "é}" the brace is at byte 2
// but at index 1.
std::size_t code_point_index(std::string_view input, std::size_t byte_offset) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < byte_offset && pos < input.size(); ++count) {
    regex::next_code_point(input, pos);
  }
  return count;
}

// Token values lack their syntax characters, so these are put back: the name "id" is shown as
// ':id'.
std::string describe(const Token& token) {
  switch (token.type) {
    case TokenType::kName: return "':" + token.value + "'";
    case TokenType::kRegexp: return "'(" + token.value + ")'";
    case TokenType::kEscapedChar: return "'\\" + token.value + "'";
    default: return "'" + token.value + "'";
  }
}

class PatternParser {
 public:
  // The input is held as a view and the options as a reference, so both must outlive the parser.
  PatternParser(std::string_view input, const Options& options, EncodingCallback encoding_callback)
      : input_(input),
        options_(options),
        encoding_callback_(encoding_callback),
        segment_wildcard_regexp_(generate_segment_wildcard_regexp(options)) {}

  std::expected<PartList, TypeError> run() {
    auto tokens = tokenize(input_, TokenizePolicy::kStrict);
    if (!tokens) return std::unexpected(tokens.error());
    tokens_ = std::move(*tokens);

    // The token list must close with an end token: the helpers read the current token without a
    // bounds check, and the loop stops once step 5 has consumed that last token.
    while (index_ < tokens_.size()) {
      // 1. Look for [prefix char][:name][(regexp) or *][modifier].
      const Token* char_token = try_consume_token(TokenType::kChar);
      const Token* name_token = try_consume_token(TokenType::kName);
      // With "/" as the prefix code point, "/:id?" yields one optional group with the prefix "/",
      // while in "a:id" the "a" goes to the pending text.
      const Token* regexp_or_wildcard_token = try_consume_regexp_or_wildcard_token(name_token);

      if (name_token != nullptr || regexp_or_wildcard_token != nullptr) {
        // 2. A group: a char before it is its prefix only if it is the
        //    prefix code point; otherwise it ends the pending text.
        std::string prefix = char_token != nullptr ? char_token->value : "";
        if (!prefix.empty() && prefix != options_.prefix_code_point) {
          pending_fixed_value_ += prefix;
          prefix.clear();
        }
        if (!maybe_add_part_from_pending_fixed_value()) return std::unexpected(*error_);
        const Token* modifier_token = try_consume_modifier_token();
        if (!add_part(prefix, name_token, regexp_or_wildcard_token, "", modifier_token)) {
          return std::unexpected(*error_);
        }
        continue;
      }

      // 3. No group: gather literal text for as long as it lasts.
      const Token* fixed_token = char_token;
      if (fixed_token == nullptr) fixed_token = try_consume_token(TokenType::kEscapedChar);
      if (fixed_token != nullptr) {
        pending_fixed_value_ += fixed_token->value;
        continue;
      }

      // 4. A braced group: {prefix[:name][(regexp) or *]suffix}[modifier].
      if (try_consume_token(TokenType::kOpen) != nullptr) {
        // Unlike in step 2, the prefix may be text of any length. Braces do not nest, since a
        // second "{" stops the text and then fails the check for "}".
        const std::string braced_prefix = consume_text();
        name_token = try_consume_token(TokenType::kName);
        regexp_or_wildcard_token = try_consume_regexp_or_wildcard_token(name_token);
        // Without a name or expression the first call has already taken all the text, so the
        // suffix is empty.
        const std::string suffix = consume_text();
        if (!consume_required_token(TokenType::kClose)) return std::unexpected(*error_);
        const Token* modifier_token = try_consume_modifier_token();
        if (!add_part(braced_prefix, name_token, regexp_or_wildcard_token, suffix, modifier_token)) {
          return std::unexpected(*error_);
        }
        continue;
      }

      // 5. Anything else must be the end.
      if (!maybe_add_part_from_pending_fixed_value()) return std::unexpected(*error_);
      // A modifier with nothing to modify ends up here: "a?" fails with "unexpected '?' at index
      // 1".
      if (!consume_required_token(TokenType::kEnd)) return std::unexpected(*error_);
    }
    // A member is not moved implicitly on return; without std::move the list would be copied.
    return std::move(parts_);
  }

 private:
  const Token* try_consume_token(TokenType type) {
    const Token& next = tokens_[index_];
    if (next.type != type) return nullptr;
    ++index_;
    return &next;
  }

  const Token* try_consume_modifier_token() {
    if (const Token* token = try_consume_token(TokenType::kOtherModifier)) return token;
    return try_consume_token(TokenType::kAsterisk);
  }

  // An asterisk right after a name is left for the modifier step, so ":id*" is a repeated group,
  // while "**" is a wildcard followed by a modifier.
  const Token* try_consume_regexp_or_wildcard_token(const Token* name_token) {
    const Token* token = try_consume_token(TokenType::kRegexp);
    if (name_token == nullptr && token == nullptr) token = try_consume_token(TokenType::kAsterisk);
    return token;
  }

  bool consume_required_token(TokenType type) {
    if (try_consume_token(type) != nullptr) return true;
    const Token& found = tokens_[index_];
    const std::size_t at = code_point_index(input_, found.index);
    // The end is found unexpectedly only when a closing brace was required, so the message can
    // name it.
    if (found.type == TokenType::kEnd) {
      return fail("missing '}' at index " + std::to_string(at));
    }
    return fail("unexpected " + describe(found) + " at index " + std::to_string(at));
  }

  std::string consume_text() {
    std::string result;
    while (true) {
      const Token* token = try_consume_token(TokenType::kChar);
      if (token == nullptr) token = try_consume_token(TokenType::kEscapedChar);
      if (token == nullptr) break;
      result += token->value;
    }
    return result;
  }

  // Encodes the gathered text as a whole: "a{b}c" reaches the callback once, as "abc". An empty
  // buffer adds no part and counts as success.
  bool maybe_add_part_from_pending_fixed_value() {
    if (pending_fixed_value_.empty()) return true;
    auto encoded = encoding_callback_(pending_fixed_value_);
    if (!encoded) return fail(encoded.error());
    pending_fixed_value_.clear();
    parts_.push_back(Part{.type = PartType::kFixedText, .value = std::move(*encoded)});
    return true;
  }

  bool add_part(const std::string& prefix, const Token* name_token,
                const Token* regexp_or_wildcard_token, const std::string& suffix,
                const Token* modifier_token) {
    PartModifier modifier = PartModifier::kNone;
    if (modifier_token != nullptr) {
      if (modifier_token->value == "?") modifier = PartModifier::kOptional;
      if (modifier_token->value == "*") modifier = PartModifier::kZeroOrMore;
      if (modifier_token->value == "+") modifier = PartModifier::kOneOrMore;
    }

    // 1. "{text}" alone is just literal text and joins its neighbours.
    if (name_token == nullptr && regexp_or_wildcard_token == nullptr &&
        modifier == PartModifier::kNone) {
      pending_fixed_value_ += prefix;
      return true;
    }
    if (!maybe_add_part_from_pending_fixed_value()) return false;

    // 2. "{text}?" is literal text with a modifier, a part of its own.
    if (name_token == nullptr && regexp_or_wildcard_token == nullptr) {
      // "{}?" has nothing to repeat or omit and adds no part.
      if (prefix.empty()) return true;
      auto encoded = encoding_callback_(prefix);
      if (!encoded) return fail(encoded.error());
      parts_.push_back(Part{.type = PartType::kFixedText, .value = std::move(*encoded), .modifier = modifier});
      return true;
    }

    // 3. The group's expression decides its type; an explicit "(.*)" or
    //    "([^/]+?)" is the same as "*" or ":name".
    std::string regexp_value;
    if (regexp_or_wildcard_token == nullptr) {
      regexp_value = segment_wildcard_regexp_;
    } else if (regexp_or_wildcard_token->type == TokenType::kAsterisk) {
      regexp_value = kFullWildcardRegexpValue;
    } else {
      regexp_value = regexp_or_wildcard_token->value;
    }
    PartType type = PartType::kRegexp;
    // The comparison is by exact text, and the generated expression escapes its delimiter: for "/"
    // it is "[^\/]+?". The value is then cleared because the type alone determines the expression,
    // which makes both spellings give equal parts.
    if (regexp_value == segment_wildcard_regexp_) {
      type = PartType::kSegmentWildcard;
      regexp_value.clear();
    } else if (regexp_value == kFullWildcardRegexpValue) {
      type = PartType::kFullWildcard;
      regexp_value.clear();
    }

    // 4. Unnamed groups are numbered from 0.
    std::string name;
    if (name_token != nullptr) {
      name = name_token->value;
    } else {
      name = std::to_string(next_numeric_name_++);
    }
    // Fixed text parts have an empty name and so never clash with a group.
    for (const Part& part : parts_) {
      if (part.name == name) return fail("duplicate group name '" + name + "'");
    }

    // Unlike pending text, an empty prefix or suffix is also passed to the callback, which must
    // therefore accept "".
    auto encoded_prefix = encoding_callback_(prefix);
    if (!encoded_prefix) return fail(encoded_prefix.error());
    auto encoded_suffix = encoding_callback_(suffix);
    if (!encoded_suffix) return fail(encoded_suffix.error());
    parts_.push_back(Part{.type = type,
                          .value = std::move(regexp_value),
                          .modifier = modifier,
                          .name = std::move(name),
                          .prefix = std::move(*encoded_prefix),
                          .suffix = std::move(*encoded_suffix)});
    return true;
  }

  bool fail(TypeError error) {
    if (!error_) error_ = std::move(error);
    return false;
  }
  bool fail(std::string message) { return fail(TypeError{std::move(message)}); }

  std::string_view input_;
  const Options& options_;
  EncodingCallback encoding_callback_;
  std::string segment_wildcard_regexp_;
  std::vector<Token> tokens_;
  PartList parts_;
  std::string pending_fixed_value_;
  std::size_t index_ = 0;
  std::size_t next_numeric_name_ = 0;
  std::optional<TypeError> error_;
};

}  // namespace

// The returned parts own their strings, so the input and the options need to live only until the
// call returns.
std::expected<PartList, TypeError> parse_pattern_string(std::string_view input, const Options& options,
                                                        EncodingCallback encoding_callback) {
  return PatternParser(input, options, encoding_callback).run();
}

}  // namespace veltrano::urlpattern
