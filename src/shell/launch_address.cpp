#include "shell/launch_address.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "shell/navigation_policy.h"

namespace veltrano {
namespace {

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

bool contains_ignoring_case(std::string_view text, std::string_view needle) {
  return std::search(text.begin(), text.end(), needle.begin(), needle.end(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         }) != text.end();
}

// The address as the refusal line shows it: quoted, shortened, with control
// characters escaped, so a hostile argument cannot forge further lines.
std::string quoted(std::string_view text) {
  std::string shown(text.substr(0, refusal_quote_length));
  if (text.size() > refusal_quote_length) shown += "...";
  return nlohmann::json(shown).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

LaunchAddress refused(std::string_view text, std::string_view reason) {
  return {.route = LaunchRoute::refused,
          .address = {},
          .refusal = std::string(refusal_prefix) + quoted(text) + ": " + std::string(reason)};
}

std::string not_a_home_page(std::string_view home_domain) {
  return replace_all(std::string(not_a_home_page_reason), "{home}", home_domain);
}

}  // namespace

std::string application_scheme(std::string_view home_domain) {
  return std::string(home_domain.substr(0, home_domain.find('.')));
}

std::expected<url::Url, std::string> map_application_address(const url::Url& address, std::string_view home_domain) {
  const std::string not_home = not_a_home_page(home_domain);
  // Only the "scheme://..." form names a path; "scheme:x" has no authority.
  if (!address.has_host()) return std::unexpected(not_home);
  if (!address.username_view().empty() || !address.password_view().empty() || address.port_number()) {
    return std::unexpected(not_home);
  }
  // What stands where a host would is the path's first segment.
  std::string path(address.hostname_view());
  std::string_view rest = address.pathname_view();
  if (path.empty() && rest.starts_with('/')) rest.remove_prefix(1);
  path += rest;
  // An empty first segment would make the page's path start with "//", which
  // servers and scripts read as another host; encoded slashes and backslashes
  // become separators once decoded.
  if (path.starts_with('/') || path.find('\\') != std::string::npos || contains_ignoring_case(path, "%2f") ||
      contains_ignoring_case(path, "%5c")) {
    return std::unexpected(not_home);
  }
  std::string text = "https://" + std::string(home_domain) + "/" + path;
  if (auto query = address.query_view()) text += "?" + std::string(*query);
  if (auto fragment = address.fragment_view()) text += "#" + std::string(*fragment);

  auto mapped = url::parse(text);
  // The result is checked rather than trusted: whatever the https parser
  // makes of the text, it must be the home domain's page at that very path.
  if (!mapped || mapped->scheme() != "https" || mapped->hostname_view() != home_domain ||
      !mapped->username_view().empty() || !mapped->password_view().empty() || mapped->port_number() ||
      mapped->pathname_view() != "/" + path) {
    return std::unexpected(not_home);
  }
  return std::move(*mapped);
}

LaunchAddress route_launch_address(std::string_view text, std::string_view home_domain) {
  if (text.size() > max_launch_address_length) return refused(text, too_long_reason);
  auto address = url::parse(text);
  if (!address) return refused(text, not_an_address_reason);
  const std::string scheme = application_scheme(home_domain);
  if (address->scheme() == scheme) {
    auto mapped = map_application_address(*address, home_domain);
    if (!mapped) return refused(text, mapped.error());
    return {.route = LaunchRoute::window, .address = mapped->href(), .refusal = {}};
  }
  const bool web = address->scheme_kind() == url::SchemeKind::http || address->scheme_kind() == url::SchemeKind::https;
  if (!web) return refused(text, replace_all(std::string(unsupported_scheme_reason), "{scheme}", scheme));
  if (!is_internal(*address, home_domain)) return {.route = LaunchRoute::browser, .address = address->href(), .refusal = {}};
  if (address->scheme_kind() == url::SchemeKind::http) address->set_protocol("https");
  return {.route = LaunchRoute::window, .address = address->href(), .refusal = {}};
}

}  // namespace veltrano
