#include "lib/navigation_policy.h"

#include <algorithm>
#include <string>

#include "lib/build_config.h"
#include "opener/outgoing_schemes.h"

namespace veltrano {

bool is_internal(const url::Url& address) { return is_internal(address, build::home_domain); }

bool is_internal(const url::Url& address, std::string_view home_domain) {
  const std::string_view scheme = address.scheme();
  if (scheme.empty()) return false;
  if (scheme == "http" || scheme == "https") {
    if (!address.has_host()) return false;
    // The parser has already lower-cased the host and put international
    // names in ASCII form, so a byte comparison is enough. IP hosts never
    // match a domain; a trailing dot makes a different host.
    const std::string host = address.hostname();
    if (host == home_domain) return true;
    return host.size() > home_domain.size() && host.ends_with(home_domain) &&
           host[host.size() - home_domain.size() - 1] == '.';
  }
  return scheme == "about" || scheme == "blob" || scheme == "data";
}

NavigationDecision decide_navigation(std::string_view address) {
  const auto parsed = url::parse(address);
  if (!parsed) return {.allow = true};
  if (is_internal(*parsed)) return {.allow = true};
  if (std::ranges::find(opener::outgoing_schemes, parsed->scheme()) != opener::outgoing_schemes.end()) {
    return {.allow = false, .open = parsed->href()};
  }
  return {.allow = false};
}

bool on_navigation(const platform::NavigationRequest& request, const ShellServices& services) {
  auto decision = decide_navigation(request.address);
  if (decision.open) {
    if (auto opened = services.open_address(*decision.open); !opened) {
      services.write_error_line(std::string(open_failure_prefix) + *decision.open + std::string(open_failure_infix) +
                                opened.error());
    }
  }
  return decision.allow;
}

}  // namespace veltrano
