/*
 * Maps key presses and mouse buttons to window commands, and works out where a zoom step leads and
 * what a find result reads as. The tables are constant and the functions keep no state;
 * window_controls packs them into one value, through which the window gets its bindings and can
 * call zoom_after and find_status. Zoom steps depend on the order of one list of levels, which
 * zoom_levels also exposes.
 */
#include "shell/window_shortcuts.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "shell/context_menu.h"

namespace veltrano {
namespace {

using platform::ButtonBinding;
using platform::KeyBinding;
using platform::WindowCommand;
using enum platform::ShortcutModifier;

// Must stay in ascending order: zoom_after takes the first match from either end as the nearest
// level.
constexpr std::array<double, 12> levels{0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

// Levels are compared with this much slack: a zoom level that went through
// the toolkit's own arithmetic may come back as 1.2499999.
constexpr double slack = 1e-3;

// Plus and equal share a key on most layouts, the keypad has its own, and
// keyboards with back and forward keys send XF86Back and XF86Forward.
const std::array<KeyBinding, 22> key_table{{
    {"r", control_key, WindowCommand::reload},
    {"F5", no_modifier, WindowCommand::reload},
    {"r", control_key | shift_key, WindowCommand::reload_bypassing_cache},
    {"F5", shift_key, WindowCommand::reload_bypassing_cache},
    {"F5", control_key, WindowCommand::reload_bypassing_cache},
    {"Left", alt_key, WindowCommand::back, true},
    {"Right", alt_key, WindowCommand::forward, true},
    {"XF86Back", no_modifier, WindowCommand::back},
    {"XF86Forward", no_modifier, WindowCommand::forward},
    {"plus", control_key, WindowCommand::zoom_in},
    {"equal", control_key, WindowCommand::zoom_in},
    {"KP_Add", control_key, WindowCommand::zoom_in},
    {"minus", control_key, WindowCommand::zoom_out},
    {"KP_Subtract", control_key, WindowCommand::zoom_out},
    {"0", control_key, WindowCommand::zoom_reset},
    {"KP_0", control_key, WindowCommand::zoom_reset},
    {"f", control_key, WindowCommand::find},
    {"g", control_key, WindowCommand::find_next},
    {"g", control_key | shift_key, WindowCommand::find_previous},
    {"F3", no_modifier, WindowCommand::find_next},
    {"F3", shift_key, WindowCommand::find_previous},
    {"p", control_key, WindowCommand::print},
}};

// The array size is written out, so a new row needs a new count; a count that is too high still
// compiles and adds value-initialised rows.
const std::array<ButtonBinding, 2> button_table{{
    {8, WindowCommand::back},
    {9, WindowCommand::forward},
}};

}  // namespace

std::span<const double> zoom_levels() { return levels; }

double zoom_after(double current, platform::ZoomChange change) {
  switch (change) {
    case platform::ZoomChange::reset:
      return 1.0;
    case platform::ZoomChange::in: {
      // From 1.2499999 the entry 1.25 is not above 1.2509999, so the step goes on to 1.5 instead
      // of barely moving.
      const auto* next = std::find_if(levels.begin(), levels.end(), [&](double l) { return l > current + slack; });
      return next == levels.end() ? levels.back() : *next;
    }
    case platform::ZoomChange::out: {
      // Searching from the back makes the first hit the highest level below: 1.2 gives 1.1.
      const auto next = std::find_if(levels.rbegin(), levels.rend(), [&](double l) { return l < current - slack; });
      return next == levels.rend() ? levels.front() : *next;
    }
  }
  return current;
}

std::string find_status(std::size_t current, std::size_t total) {
  if (total == 0) return std::string(no_matches_text);
  return std::to_string(current) + " of " + std::to_string(total);
}

platform::WindowControls window_controls() {
  // Designated initialisers must stay in the order in which WindowControls declares its members.
  return platform::WindowControls{
      .keys = {key_table.begin(), key_table.end()},
      .buttons = {button_table.begin(), button_table.end()},
      .zoom = zoom_after,
      .find_status = find_status,
      .context_menu = single_app_context_menu,
  };
}

}  // namespace veltrano
