#pragma once
// Which addresses stay in the window and which go to the system opener.
#include <string_view>

#include "lib/services.h"
#include "url/url.h"

namespace veltrano {

// True for http(s) addresses on the home domain or any of its sub-domains,
// and for about:, blob: and data: addresses.
bool is_internal(const url::Url& address);
bool is_internal(const url::Url& address, std::string_view home_domain);

// The navigation hook: allows internal addresses; refuses every other one,
// handing http, https, mailto and tel addresses to the system opener first.
bool decide_navigation(const url::Url& address, const ShellServices& services);

inline constexpr std::string_view open_failure_prefix = "veltrano: failed to open ";
inline constexpr std::string_view open_failure_infix = " in system browser: ";

}  // namespace veltrano
