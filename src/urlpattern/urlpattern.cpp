/*
 * Compiles a URL pattern, given as a string or as a dictionary, into one matcher per URL
 * component, and runs those matchers against URLs. Both create overloads repair the text's UTF-8
 * and end in compile, which fills gaps, then builds the components in a fixed order. Matching
 * relies on that order: position i in the component list is paired with position i in an array of
 * eight strings. The test and exec overloads reduce their input to such an array, and a match
 * needs every component to accept its string. A pattern that cannot be compiled is an error,
 * whereas an input that cannot be parsed is merely no match.
 */
#include "urlpattern/urlpattern.h"

#include <charconv>

#include "urlpattern/regex_unicode.h"
#include "urlpattern/canonicalize.h"
#include "urlpattern/constructor_parser.h"

namespace veltrano::urlpattern {

namespace {

constexpr std::string_view kBaseUrlBesideDictionary =
    "A base URL cannot be given beside a dictionary; use its baseURL member";

// Indexed by the numeric value of ComponentId, so the order here has to follow that enumeration.
constexpr std::array<std::string_view, 8> kComponentNames = {
    "protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"};

// Strings reach the API as USVStrings: ill-formed UTF-8 becomes U+FFFD.
Init well_formed(Init init) {
  // Works on the by-value copy, so the caller's dictionary is untouched. Absent members stay
  // absent, which keeps them distinct from empty ones.
  for (auto* field : {&init.protocol, &init.username, &init.password, &init.hostname, &init.port,
                      &init.pathname, &init.search, &init.hash, &init.base_url}) {
    if (*field) *field = regex::to_well_formed(**field);
  }
  return init;
}

// "[" opens an IPv6 address, also when escaped or braced.
bool hostname_pattern_is_an_ipv6_address(std::string_view input) {
  // The length check makes reading input[1] valid. "[::1]", "{[::1]}" and "\[::1]" all answer
  // true; a lone "[" answers false.
  if (input.size() < 2) return false;
  return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

// The eight strings a URL is matched with, as views of the URL.
struct ComponentValues {
  // Same order as kComponentNames. The views borrow from the URL, which must therefore outlive
  // this object.
  std::array<std::string_view, 8> values;
  std::array<char, 8> port_digits{};

  explicit ComponentValues(const url::Url& url) {
    std::string_view port;
    // A URL without a port number leaves the view empty, so the port component is matched against
    // "".
    if (const auto number = url.port_number()) {
      char* const begin = port_digits.data();
      // to_chars writes no terminating null, so the view's length comes from the returned end
      // pointer: 8080 gives a view of 4 characters. A port has at most five digits, which fits the
      // buffer.
      const auto end = std::to_chars(begin, begin + port_digits.size(), *number).ptr;
      port = std::string_view(begin, static_cast<std::size_t>(end - begin));
    }
    values = {url.scheme(),
              url.username_view(),
              url.password_view(),
              url.hostname_view(),
              port,
              url.pathname_view(),
              url.query_view().value_or(std::string_view()),
              url.fragment_view().value_or(std::string_view())};
  }
  // The port view points into this object's own port_digits; a copied view would still refer to
  // the source object's buffer.
  ComponentValues(const ComponentValues&) = delete;
  ComponentValues& operator=(const ComponentValues&) = delete;
};

}  // namespace

std::string_view component_name(ComponentId id) { return kComponentNames[static_cast<std::size_t>(id)]; }

std::optional<std::string>& component_member(Init& init, ComponentId id) {
  switch (id) {
    case ComponentId::kProtocol: return init.protocol;
    case ComponentId::kUsername: return init.username;
    case ComponentId::kPassword: return init.password;
    case ComponentId::kHostname: return init.hostname;
    case ComponentId::kPort: return init.port;
    case ComponentId::kPathname: return init.pathname;
    case ComponentId::kSearch: return init.search;
    // kHash leaves the switch and shares the final return, which gives the function a result on
    // every path.
    case ComponentId::kHash: break;
  }
  return init.hash;
}

const std::optional<std::string>& component_member(const Init& init, ComponentId id) {
  // The cast is sound because the other overload only selects a reference and writes nothing; the
  // result becomes const again on return.
  return component_member(const_cast<Init&>(init), id);
}

std::expected<UrlPattern, TypeError> UrlPattern::create(std::string_view raw_pattern,
                                                        std::optional<std::string_view> raw_base_url,
                                                        PatternOptions options) {
  const std::string pattern = regex::to_well_formed(raw_pattern);
  // A string is split into components; without a base URL it must name its
  // protocol.
  auto init = parse_constructor_string(pattern);
  if (!init) return std::unexpected(init.error());
  // Tested before the base URL is stored, since only the string itself or an explicit base can
  // settle the protocol.
  if (!raw_base_url && !init->protocol) {
    return std::unexpected(relative_pattern_without_base(pattern));
  }
  if (raw_base_url) init->base_url = regex::to_well_formed(*raw_base_url);
  return compile(std::move(*init), options);
}

std::expected<UrlPattern, TypeError> UrlPattern::create(const Init& init,
                                                        std::optional<std::string_view> base_url,
                                                        PatternOptions options) {
  if (base_url) return std::unexpected(TypeError{std::string(kBaseUrlBesideDictionary)});
  return compile(well_formed(init), options);
}

std::expected<UrlPattern, TypeError> UrlPattern::compile(Init init, PatternOptions options) {
  // 1. Fill in from the base URL, then let every missing component match
  //    anything.
  auto processed = process_init(init, InitType::kPattern);
  if (!processed) return std::unexpected(processed.error());
  // From here on every member holds a value, which the dereferences below depend on. An empty
  // string counts as present and is not replaced by "*".
  for (ComponentId id : kComponentIds) {
    auto& value = component_member(*processed, id);
    if (!value) value = "*";
  }

  // 2. A special scheme's default port is the same as no port.
  const std::string& protocol = *processed->protocol;
  // Protocol "https" with port "443" becomes port "", the same string ComponentValues supplies for
  // a URL that has no port number.
  if (const auto port = default_port(protocol);
      port && is_special_scheme(protocol) && *processed->port == std::to_string(*port)) {
    processed->port = "";
  }

  // 3. Compile each component with its canonicalisation and separators.
  std::vector<Component> components;
  components.reserve(kComponentIds.size());
  // Returns the error, or an empty optional after appending the component. Because it appends, the
  // calls below must run in kComponentIds order, or matching would pair components with the wrong
  // strings.
  const auto compile = [&](ComponentId id, EncodingCallback callback, const Options& component_options) {
    const std::string& pattern = *component_member(*processed, id);
    auto component = Component::compile(pattern, callback, component_options);
    if (!component) return std::optional<TypeError>(component_pattern_error(component_name(id), pattern, component.error()));
    components.push_back(std::move(*component));
    return std::optional<TypeError>();
  };
  // The caller's case option reaches only pathname, search and hash; the components before them
  // use fixed options.
  const Options case_options{.ignore_case = options.ignore_case};

  // Each later step runs only while error is empty, so the first failure is the one reported and
  // nothing is compiled after it.
  std::optional<TypeError> error = compile(ComponentId::kProtocol, canonicalize_protocol, kDefaultOptions);
  if (!error) error = compile(ComponentId::kUsername, canonicalize_username, kDefaultOptions);
  if (!error) error = compile(ComponentId::kPassword, canonicalize_password, kDefaultOptions);
  if (!error) {
    const bool ipv6 = hostname_pattern_is_an_ipv6_address(*processed->hostname);
    error = compile(ComponentId::kHostname, ipv6 ? canonicalize_ipv6_hostname : canonicalize_hostname,
                    kHostnameOptions);
  }
  if (!error) error = compile(ComponentId::kPort, canonicalize_port, kDefaultOptions);
  if (!error) {
    // Special schemes have "/"-separated paths; others have opaque ones.
    if (protocol_component_matches_a_special_scheme(components.front())) {
      Options path_options = kPathnameOptions;
      path_options.ignore_case = options.ignore_case;
      error = compile(ComponentId::kPathname, canonicalize_pathname, path_options);
    } else {
      error = compile(ComponentId::kPathname, canonicalize_opaque_pathname, case_options);
    }
  }
  if (!error) error = compile(ComponentId::kSearch, canonicalize_search, case_options);
  if (!error) error = compile(ComponentId::kHash, canonicalize_hash, case_options);
  if (error) return std::unexpected(*error);
  return UrlPattern(std::move(components));
}

bool UrlPattern::has_regexp_groups() const {
  for (const auto& component : components_) {
    if (component.has_regexp_groups()) return true;
  }
  return false;
}

bool UrlPattern::test(const url::Url& url) const {
  const ComponentValues values(url);
  // Stops at the first component that refuses its string, and builds no match result.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    if (!components_[i].test(values.values[i])) return false;
  }
  return true;
}

namespace {

std::optional<MatchResult> exec_components(const std::vector<Component>& components,
                                           const std::array<std::string_view, 8>& values,
                                           std::vector<Input> inputs) {
  MatchResult result;
  result.inputs = std::move(inputs);
  for (std::size_t i = 0; i < components.size(); ++i) {
    auto component = components[i].exec(values[i]);
    // One refusal discards the results gathered so far, so a caller never sees a partial match.
    if (!component) return std::nullopt;
    result.components[i] = std::move(*component);
  }
  return result;
}

std::optional<MatchResult> exec_url(const std::vector<Component>& components, const url::Url& url,
                                    std::vector<Input> inputs) {
  const ComponentValues values(url);
  return exec_components(components, values.values, std::move(inputs));
}

}  // namespace

std::optional<MatchResult> UrlPattern::exec(const url::Url& url) const {
  // The recorded input is the URL's serialised form.
  return exec_url(components_, url, {Input(url.href())});
}

std::expected<std::optional<MatchResult>, TypeError> UrlPattern::exec(
    const Init& raw_init, std::optional<std::string_view> base_url) const {
  if (base_url) return std::unexpected(TypeError{std::string(kBaseUrlBesideDictionary)});
  Init init = well_formed(raw_init);
  // Each member is canonicalised as the URL parser would; a dictionary the
  // parser refuses simply does not match.
  auto applied = process_init(init, InitType::kUrl);
  if (!applied) return std::optional<MatchResult>();
  std::array<std::string_view, 8> values;
  // The views point into applied, which lives until the return. The dereference requires
  // process_init to have set all eight members.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = *component_member(*applied, kComponentIds[i]);
  // Moving init leaves the views intact, as they refer to applied. The recorded input is thus the
  // dictionary after UTF-8 repair but before canonicalisation.
  return exec_components(components_, values, {Input(std::move(init))});
}

std::expected<std::optional<MatchResult>, TypeError> UrlPattern::exec(
    std::string_view raw_url, std::optional<std::string_view> raw_base_url) const {
  const std::string text = regex::to_well_formed(raw_url);
  std::vector<Input> inputs{Input(text)};
  // Declared outside the block below because the parse of the URL takes a pointer to it.
  std::optional<url::Url> base;
  if (raw_base_url) {
    const std::string base_text = regex::to_well_formed(*raw_base_url);
    auto parsed_base = url::parse(base_text);
    // A successful result holding an empty optional: an unparsable base means no match, not an
    // error.
    if (!parsed_base) return std::optional<MatchResult>();
    base = std::move(*parsed_base);
    inputs.emplace_back(base_text);
  }
  // Without a base the parser gets a null pointer, so relative text such as "/a" fails to parse
  // and ends as no match.
  const auto url = url::parse(text, base ? &*base : nullptr);
  if (!url) return std::optional<MatchResult>();
  return exec_url(components_, *url, std::move(inputs));
}

std::expected<bool, TypeError> UrlPattern::test(std::string_view url,
                                                std::optional<std::string_view> base_url) const {
  auto result = exec(url, base_url);
  if (!result) return std::unexpected(result.error());
  // The inner optional tells whether there was a match. This goes through the full exec, captures
  // included, unlike the overload taking a parsed URL.
  return result->has_value();
}

std::expected<bool, TypeError> UrlPattern::test(const Init& init,
                                                std::optional<std::string_view> base_url) const {
  auto result = exec(init, base_url);
  // Reached when a base URL accompanies the dictionary; a dictionary that process_init refuses
  // yields false instead.
  if (!result) return std::unexpected(result.error());
  return result->has_value();
}

}  // namespace veltrano::urlpattern
