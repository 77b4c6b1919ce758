#pragma once
// The main window's remembered state: its size, maximised and full-screen
// state, its place where the platform allows it, and the page's zoom. Kept
// as a few text values; read back strictly, and fitted to the monitors there
// are at the next start.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_memory.h"

namespace veltrano::window_state {

inline constexpr std::string_view file_name = "window.ini";

// The keys of the stored values.
inline constexpr std::string_view width_key = "width";
inline constexpr std::string_view height_key = "height";
inline constexpr std::string_view x_key = "x";
inline constexpr std::string_view y_key = "y";
inline constexpr std::string_view maximized_key = "maximized";
inline constexpr std::string_view fullscreen_key = "fullscreen";
inline constexpr std::string_view zoom_key = "zoom";

// What the stored values may hold; anything else is damage.
inline constexpr int largest_side = 100000;
inline constexpr double smallest_zoom = 0.25;
inline constexpr double largest_zoom = 5.0;

// The window as configured: its first-start size and its minimum.
struct Defaults {
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
};

struct Restored {
  platform::WindowPlacement placement;
  std::optional<std::string> problem;  // why the stored state was not used
};

// The placement for `stored` on `monitors` (work areas; the first counts
// when the stored place lies on none). Nothing stored: the configured size,
// centred. Damaged: the same, and the problem. A size is kept within the
// minimum and the monitor's work area, a place within the work area of the
// monitor the window mostly lay on; a place on no monitor left is dropped,
// and so is every place when `can_place` is false.
Restored restore(const platform::StoredState& stored, const std::vector<platform::ScreenArea>& monitors,
                 bool can_place, const Defaults& defaults);

// The values to store for a settled window.
platform::StoredValues remember(const platform::WindowSnapshot& window);

}  // namespace veltrano::window_state
