#pragma once
// Which addresses stay in the window and which go to the system opener.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/navigation_limits.h"
#include "shell/effects.h"
#include "platform/shell.h"
#include "url/url.h"

namespace veltrano {

// True for http(s) addresses on the home domain or any of its sub-domains,
// and for about:, blob: and data: addresses.
bool is_internal(const url::Url& address);
bool is_internal(const url::Url& address, std::string_view home_domain);

// True for an http(s) address of the home domain or one of its sub-domains:
// a page of the application itself.
bool is_home_page(std::string_view address);

struct NavigationDecision {
  bool allow = false;
  std::optional<std::string> open;  // hand this address to the system opener
  std::optional<std::string> load;  // load this address in the main frame instead
  // An address that would go to the system opener had the user asked for
  // it; it is said, not opened.
  std::optional<std::string> unasked;

  friend bool operator==(const NavigationDecision&, const NavigationDecision&) = default;
};

// Allows internal addresses and refuses every other one, asking for http,
// https, mailto and tel addresses to be opened by the system when the user
// asked for them (a click, a key). Without a user action nothing is opened:
// a frame inside the page moving by itself is refused silently, anything
// else is refused as `unasked`. An http address on the home domain is refused
// in favour of the same address over https. An address that does not parse
// is refused. Mail addresses lose their attachment fields before they are
// handed over.
NavigationDecision decide_navigation(const platform::NavigationRequest& request);

// The navigation hook: decides, performs the hand-over within `limits`,
// reports a failing opener and dropped hand-overs on standard error.
platform::NavigationAnswer on_navigation(const platform::NavigationRequest& request, const Effects& effects,
                                         NavigationLimits& limits);

// What sub-frames may load, in Content-Security-Policy source syntax: the
// home domain and its sub-domains over https, and about:, blob: and data:
// documents. For a platform that cannot tell a frame's navigation from the
// window's (platform::NavigationFrame::unknown).
std::vector<std::string> subframe_sources(std::string_view home_domain);

// `address` without the "attach" and "attachment" fields of its query, which
// would have a mail program attach a local file to the message.
std::string without_attachments(const url::Url& address);

inline constexpr std::string_view open_failure_prefix = "veltrano: failed to open ";
inline constexpr std::string_view open_failure_infix = " in system browser: ";
// "veltrano: did not open ADDRESS in the system browser: no user action asked for it"
inline constexpr std::string_view unasked_prefix = "veltrano: did not open ";
inline constexpr std::string_view unasked_suffix = " in the system browser: no user action asked for it";
inline constexpr std::string_view upgrade_loop_prefix = "veltrano: not loading ";
inline constexpr std::string_view upgrade_loop_suffix = ": it keeps sending the window back to http";

}  // namespace veltrano
