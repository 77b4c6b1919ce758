#pragma once
// The parsed form of a pattern string (a list of parts) and what is derived
// from it: the regular expression that matches a component, with the names
// of its groups, and the normalised pattern string.
#include <string>
#include <string_view>
#include <vector>

namespace veltrano::urlpattern {

enum class PartType {
  kFixedText,        // literal text
  kRegexp,           // a group with a custom regular expression
  kSegmentWildcard,  // a named group such as ":id": up to the next delimiter
  kFullWildcard,     // "*": anything
};

enum class PartModifier { kNone, kOptional, kZeroOrMore, kOneOrMore };

struct Part {
  PartType type = PartType::kFixedText;
  std::string value;  // the text, or the custom expression of a regexp part
  PartModifier modifier = PartModifier::kNone;
  std::string name;  // the group name; digits for unnamed groups
  std::string prefix;
  std::string suffix;

  friend bool operator==(const Part&, const Part&) = default;
};

using PartList = std::vector<Part>;

// How a component's patterns read: which code point ends a segment (what
// ":name" stops at) and which one is taken as an automatic prefix of a
// group; each is one ASCII character or empty.
struct Options {
  std::string_view delimiter_code_point;
  std::string_view prefix_code_point;
  bool ignore_case = false;
};

inline constexpr Options kDefaultOptions{};
inline constexpr Options kHostnameOptions{.delimiter_code_point = ".", .prefix_code_point = ""};
inline constexpr Options kPathnameOptions{.delimiter_code_point = "/", .prefix_code_point = "/"};

inline constexpr std::string_view kFullWildcardRegexpValue = ".*";

std::string generate_segment_wildcard_regexp(const Options& options);

struct RegularExpressionAndNames {
  std::string regular_expression;  // JavaScript syntax, anchored with ^ and $
  std::vector<std::string> names;  // group n's name at [n - 1]
};

RegularExpressionAndNames generate_regular_expression_and_name_list(const PartList& parts,
                                                                    const Options& options);

std::string generate_pattern_string(const PartList& parts, const Options& options);

// Backslash-escapes what would otherwise be syntax. Both take ASCII input.
std::string escape_regexp_string(std::string_view input);
std::string escape_pattern_string(std::string_view input);

}  // namespace veltrano::urlpattern
