#include "urlpattern/component.h"

#include "urlpattern/canonicalize.h"

namespace veltrano::urlpattern {

namespace {

// "." in JavaScript stops at these: \n, \r, U+2028 and U+2029.
bool has_line_terminator(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') return true;
    if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
        (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::expected<Component, TypeError> Component::compile(std::string_view input,
                                                       EncodingCallback encoding_callback,
                                                       const Options& options) {
  // 1. Parse the pattern string, canonicalising its literal text.
  auto parts = parse_pattern_string(input, options, encoding_callback);
  if (!parts) return std::unexpected(parts.error());

  // 2. Some shapes are matched without their expression.
  const PartList& list = *parts;
  const auto plain = [](const Part& part) {
    return part.modifier == PartModifier::kNone && part.prefix.empty() && part.suffix.empty();
  };
  const auto is_full_wildcard = [&](const Part& part) { return part.type == PartType::kFullWildcard && plain(part); };
  const auto is_text = [&](const Part& part) { return part.type == PartType::kFixedText && plain(part); };
  Shape shape = Shape::kGeneral;
  std::string text;
  if (list.size() == 1 && is_full_wildcard(list[0])) {
    shape = Shape::kAnything;
  } else if (!options.ignore_case && list.empty()) {
    shape = Shape::kExact;
  } else if (!options.ignore_case && list.size() == 1 && is_text(list[0])) {
    shape = Shape::kExact;
    text = list[0].value;
  } else if (!options.ignore_case && list.size() == 2 && is_full_wildcard(list[0]) && is_text(list[1])) {
    shape = Shape::kSuffix;
    text = list[1].value;
  }

  // 3. Build and compile the regular expression now, even where matching
  //    will not use it, so that a bad custom expression is refused here.
  auto generated = generate_regular_expression_and_name_list(list, options);
  auto regex = regex::Regex::compile(generated.regular_expression, {.ignore_case = options.ignore_case},
                                     shape == Shape::kGeneral ? regex::Regex::Jit::kCompile
                                                              : regex::Regex::Jit::kSkip);
  if (!regex) return std::unexpected(TypeError{regex.error().message});

  Component component(std::move(*regex));
  component.regular_expression_ = std::move(generated.regular_expression);
  component.group_names_ = std::move(generated.names);
  component.pattern_string_ = generate_pattern_string(list, options);
  component.shape_ = shape;
  component.text_ = std::move(text);
  for (const Part& part : list) {
    if (part.type == PartType::kRegexp) component.has_regexp_groups_ = true;
  }
  return component;
}

bool Component::test(std::string_view input) const {
  switch (shape_) {
    case Shape::kAnything: return !has_line_terminator(input);
    case Shape::kExact: return input == text_;
    case Shape::kSuffix:
      return input.ends_with(text_) && !has_line_terminator(input.substr(0, input.size() - text_.size()));
    case Shape::kGeneral: break;
  }
  return regex_.search(input);
}

std::optional<ComponentResult> Component::exec(std::string_view input) const {
  ComponentResult result{std::string(input), {}};
  if (shape_ != Shape::kGeneral) {
    if (!test(input)) return std::nullopt;
    if (shape_ == Shape::kAnything) result.groups.emplace_back(group_names_[0], result.input);
    if (shape_ == Shape::kSuffix) {
      result.groups.emplace_back(group_names_[0], result.input.substr(0, input.size() - text_.size()));
    }
    return result;
  }

  regex::Captures captures;
  if (!regex_.search(input, captures)) return std::nullopt;
  // Group n of the expression belongs to the n-th name, by position alone:
  // a named group inside a custom expression takes a number too and moves
  // the values of the names after it, exactly as the standard has it.
  for (std::size_t i = 0; i < group_names_.size(); ++i) {
    std::optional<std::string> value;
    if (i + 1 < captures.size() && captures[i + 1]) value.emplace(*captures[i + 1]);
    result.groups.emplace_back(group_names_[i], std::move(value));
  }
  return result;
}

bool protocol_component_matches_a_special_scheme(const Component& protocol) {
  for (std::string_view scheme : kSpecialSchemes) {
    if (protocol.test(scheme)) return true;
  }
  return false;
}

}  // namespace veltrano::urlpattern
