#include "lib/navigation_policy.h"

#include <string>

#include "lib/build_config.h"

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

bool decide_navigation(const url::Url& address, const ShellServices& services) {
  if (is_internal(address)) return true;
  const std::string_view scheme = address.scheme();
  if (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel") {
    const std::string href = address.href();
    if (auto opened = services.open_address(href); !opened) {
      services.write_error_line(std::string(open_failure_prefix) + href + std::string(open_failure_infix) +
                                opened.error());
    }
  }
  return false;
}

}  // namespace veltrano
