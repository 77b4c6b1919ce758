#pragma once
// The keys and mouse buttons of the main window, as every browser-based
// client has them, and the zoom levels they step through.
#include <span>
#include <string>

#include "platform/window_controls.h"

namespace veltrano {

// The levels of the zoom steps, from 67% to 300%; 1.0 among them.
std::span<const double> zoom_levels();

// The zoom level after `change` from `current`: the next level above or
// below it (from between two levels, the one on that side), held at the
// ends; reset is 100%.
double zoom_after(double current, platform::ZoomChange change);

// The find bar's line: "3 of 12", or "No matches".
std::string find_status(std::size_t current, std::size_t total);
inline constexpr std::string_view no_matches_text = "No matches";

// Everything above, for the main window.
platform::WindowControls window_controls();

}  // namespace veltrano
