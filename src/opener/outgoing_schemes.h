#pragma once
// The schemes whose addresses leave the window for the system's default
// handler: the browser for web addresses, the mail and phone programs for the
// others. The navigation policy and the page's click handler both read this
// list, so the two cannot disagree.
#include <array>
#include <string_view>

namespace veltrano::opener {

inline constexpr std::array<std::string_view, 4> outgoing_schemes{"http", "https", "mailto", "tel"};

}  // namespace veltrano::opener
