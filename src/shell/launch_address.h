#pragma once
// What a launch does with the address it was given on its command line: a
// page of the home domain opens in the window, another web address goes to
// the browser, an address of the application's own scheme stands for a page
// of the home domain, and anything else is refused.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "url/url.h"

namespace veltrano {

enum class LaunchRoute {
  window,   // show `address` in the window
  browser,  // hand `address` to the system's browser
  refused,  // `refusal` says why, in one line
};

struct LaunchAddress {
  LaunchRoute route = LaunchRoute::refused;
  std::string address;  // the serialised address to act on
  std::string refusal;  // the line written for a refused address

  friend bool operator==(const LaunchAddress&, const LaunchAddress&) = default;
};

// The application's own scheme for `home_domain`: its first label
// ("veltrano.com" gives "veltrano").
std::string application_scheme(std::string_view home_domain);

// Maps "<scheme>://PATH?QUERY#FRAGMENT" onto "https://<home>/PATH?QUERY#FRAGMENT".
// Fails (with the reason) for anything that would not come out as exactly
// that: credentials, a port, percent-encoded slashes or backslashes, text
// the https parser would read differently. A success always has the scheme
// https and the host `home_domain`, and nothing else in its authority.
std::expected<url::Url, std::string> map_application_address(const url::Url& address, std::string_view home_domain);

// Decides for `text` as given on the command line. An http address of the
// home domain is shown over https, as the window's navigations are.
LaunchAddress route_launch_address(std::string_view text, std::string_view home_domain);

// Longer addresses are refused: nothing legitimate is that long, and the
// address ends up in the window's history and in lines on standard error.
inline constexpr std::size_t max_launch_address_length = 16 * 1024;
// The most of a refused address a refusal line quotes.
inline constexpr std::size_t refusal_quote_length = 200;

inline constexpr std::string_view refusal_prefix = "veltrano: not opening ";
inline constexpr std::string_view not_an_address_reason = "it is not an address";
inline constexpr std::string_view unsupported_scheme_reason = "only web addresses and {scheme}: addresses are opened";
inline constexpr std::string_view too_long_reason = "it is too long";
inline constexpr std::string_view not_a_home_page_reason = "it does not name a page of {home}";

}  // namespace veltrano
