#pragma once
// One compiled component of a URL pattern (protocol, hostname, pathname...):
// its normalised pattern string, its regular expression and group names.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "urlpattern/regex.h"
#include "urlpattern/error.h"
#include "urlpattern/pattern_parser.h"

namespace veltrano::urlpattern {

// The groups of one component's match, in the order of the pattern; an
// unmatched optional group has no value (JavaScript's undefined).
using Groups = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct ComponentResult {
  std::string input;
  Groups groups;

  friend bool operator==(const ComponentResult&, const ComponentResult&) = default;
};

class Component {
 public:
  static std::expected<Component, TypeError> compile(std::string_view input,
                                                     EncodingCallback encoding_callback,
                                                     const Options& options);

  const std::string& pattern_string() const { return pattern_string_; }
  const std::vector<std::string>& group_names() const { return group_names_; }
  bool has_regexp_groups() const { return has_regexp_groups_; }
  // The generated regular expression, in JavaScript syntax.
  const std::string& regular_expression() const { return regular_expression_; }

  // Whether the component's expression matches `input`; allocates nothing
  // once the calling thread has matched before.
  bool test(std::string_view input) const;
  std::optional<ComponentResult> exec(std::string_view input) const;

 private:
  // Patterns that need no regular expression at run time (the standard
  // allows matching against the part list directly). Both shapes match
  // exactly what their expressions would.
  enum class Shape {
    kGeneral,
    kAnything,  // "*" alone: "^(.*)$", anything without a line terminator
    kExact,     // literal text only: "^text$", without ignore-case
    kSuffix,    // "*" then literal text: "^(.*)text$", without ignore-case
  };

  explicit Component(regex::Regex regex) : regex_(std::move(regex)) {}

  regex::Regex regex_;
  std::string pattern_string_;
  std::string regular_expression_;
  std::vector<std::string> group_names_;
  bool has_regexp_groups_ = false;
  Shape shape_ = Shape::kGeneral;
  std::string text_;  // of kExact and kSuffix
};

// Whether a compiled protocol pattern matches any special scheme (http,
// https, ws, wss, ftp, file): such patterns get an authority and a "/"-based
// pathname.
bool protocol_component_matches_a_special_scheme(const Component& protocol);

}  // namespace veltrano::urlpattern
