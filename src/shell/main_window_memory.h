#pragma once
// The main window's memory: its state kept in the user's state folder
// between runs, restored at the next start.
#include <string_view>

#include "shell/config.h"
#include "shell/effects.h"
#include "platform/window_memory.h"

namespace veltrano {

// Hooks that restore and keep the window of `entry`; problems are written
// as one line each through `services` (a state that cannot be kept, once).
platform::WindowMemory main_window_memory(const config::WindowConfig& entry, const Effects& services);

inline constexpr std::string_view damaged_state_message = "ignored the saved window state in ";
inline constexpr std::string_view state_not_kept_message = "cannot keep the window state: ";

}  // namespace veltrano
