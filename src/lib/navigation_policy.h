#pragma once
// Which addresses stay in the window and which go to the system opener.
#include <optional>
#include <string>
#include <string_view>

#include "lib/services.h"
#include "platform/shell.h"
#include "url/url.h"

namespace veltrano {

// True for http(s) addresses on the home domain or any of its sub-domains,
// and for about:, blob: and data: addresses.
bool is_internal(const url::Url& address);
bool is_internal(const url::Url& address, std::string_view home_domain);

struct NavigationDecision {
  bool allow = false;
  std::optional<std::string> open;  // hand this address to the system opener

  friend bool operator==(const NavigationDecision&, const NavigationDecision&) = default;
};

// Allows internal addresses; refuses every other one, and asks for http,
// https, mailto and tel addresses to be opened by the system. An address
// that does not parse is let through, as the web view will not load it.
NavigationDecision decide_navigation(std::string_view address);

// The navigation hook: decides, performs the hand-over, reports a failing
// opener on standard error. True when the navigation may go on.
bool on_navigation(const platform::NavigationRequest& request, const ShellServices& services);

inline constexpr std::string_view open_failure_prefix = "veltrano: failed to open ";
inline constexpr std::string_view open_failure_infix = " in system browser: ";

}  // namespace veltrano
