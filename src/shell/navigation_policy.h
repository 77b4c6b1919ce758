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

  friend bool operator==(const NavigationDecision&, const NavigationDecision&) = default;
};

// Allows internal addresses and refuses every other one, asking for http,
// https, mailto and tel addresses to be opened by the system, except where
// a frame inside the page navigates without the user's doing: that is
// refused and opened nowhere. An http address on the home domain is refused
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
// Written when a hand-over is dropped for being one too many; the shell's
// line writer lets one through and counts the rest (lib/shell_effects.h).
inline constexpr std::string_view hand_over_dropped_line =
    "veltrano: did not open an address in the system browser: more than 10 in 10 seconds without a user action";
inline constexpr std::string_view upgrade_loop_prefix = "veltrano: not loading ";
inline constexpr std::string_view upgrade_loop_suffix = ": it keeps sending the window back to http";

}  // namespace veltrano
