#pragma once
// URL patterns (the WHATWG URL Pattern standard): a pattern per URL
// component, built from a URL-like string ("https://*.example.com/:id") or a
// dictionary, and matched against URLs component by component.
//
//   auto pattern = UrlPattern::create("https://example.com/books/:id");
//   pattern->test("https://example.com/books/7")  // true
//   pattern->exec(...)->component(ComponentId::kPathname).groups  // {"id", "7"}
#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "url/url.h"
#include "urlpattern/component.h"
#include "urlpattern/error.h"
#include "urlpattern/init.h"

namespace veltrano::urlpattern {

// What a match was made against: a URL string or a dictionary.
using Input = std::variant<std::string, Init>;

struct PatternOptions {
  bool ignore_case = false;
};

enum class ComponentId { kProtocol, kUsername, kPassword, kHostname, kPort, kPathname, kSearch, kHash };

inline constexpr std::array<ComponentId, 8> kComponentIds = {
    ComponentId::kProtocol, ComponentId::kUsername, ComponentId::kPassword, ComponentId::kHostname,
    ComponentId::kPort,     ComponentId::kPathname, ComponentId::kSearch,   ComponentId::kHash};

// "protocol", "username", ... as the API names them.
std::string_view component_name(ComponentId id);

// The member of a dictionary that holds a component.
std::optional<std::string>& component_member(Init& init, ComponentId id);
const std::optional<std::string>& component_member(const Init& init, ComponentId id);

struct MatchResult {
  std::vector<Input> inputs;  // what was matched: the input, and its base URL if one was given
  std::array<ComponentResult, 8> components;

  const ComponentResult& component(ComponentId id) const {
    return components[static_cast<std::size_t>(id)];
  }
};

// Strings are UTF-8; ill-formed sequences count as U+FFFD.
class UrlPattern {
 public:
  // A whole pattern, relative to `base_url` if one is given.
  static std::expected<UrlPattern, TypeError> create(std::string_view pattern,
                                                     std::optional<std::string_view> base_url = std::nullopt,
                                                     PatternOptions options = {});
  // A dictionary of component patterns, with its own base URL member; a
  // separate `base_url` is an error.
  static std::expected<UrlPattern, TypeError> create(const Init& init,
                                                     std::optional<std::string_view> base_url = std::nullopt,
                                                     PatternOptions options = {});

  // Matching a URL (relative to `base_url` if given) or a dictionary of
  // components. Input that is not a valid URL does not match; the only
  // error is a `base_url` given with a dictionary.
  std::expected<bool, TypeError> test(std::string_view url,
                                      std::optional<std::string_view> base_url = std::nullopt) const;
  std::expected<bool, TypeError> test(const Init& init,
                                      std::optional<std::string_view> base_url = std::nullopt) const;
  std::expected<std::optional<MatchResult>, TypeError> exec(
      std::string_view url, std::optional<std::string_view> base_url = std::nullopt) const;
  std::expected<std::optional<MatchResult>, TypeError> exec(
      const Init& init, std::optional<std::string_view> base_url = std::nullopt) const;

  // Matching a parsed URL. test() views the URL's components in place and
  // allocates nothing once the calling thread has matched before.
  bool test(const url::Url& url) const;
  std::optional<MatchResult> exec(const url::Url& url) const;

  const Component& component(ComponentId id) const { return components_[static_cast<std::size_t>(id)]; }
  // The normalised pattern string of a component.
  const std::string& pattern_string(ComponentId id) const { return component(id).pattern_string(); }
  bool has_regexp_groups() const;

 private:
  explicit UrlPattern(std::vector<Component> components) : components_(std::move(components)) {}
  static std::expected<UrlPattern, TypeError> compile(Init init, PatternOptions options);

  std::vector<Component> components_;  // by ComponentId
};

}  // namespace veltrano::urlpattern
