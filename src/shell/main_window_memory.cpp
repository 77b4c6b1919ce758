/*
 * Builds the hooks through which the platform layer restores and keeps the main window's
 * placement. The hooks hold copies of the rounded defaults and of the effects, not references to
 * the arguments. Restoring and remembering are left to window_state; the code here adds the
 * reporting of problems.
 */
#include "shell/main_window_memory.h"

#include <cmath>
#include <memory>
#include <string>

#include "shell/window_state.h"

namespace veltrano {

platform::WindowMemory main_window_memory(const config::WindowConfig& entry, const Effects& services) {
  // Configured sizes are rounded to whole ones, halves away from zero: 799.5 becomes 800. A
  // missing minimum becomes 0.
  const window_state::Defaults defaults{
      .width = static_cast<int>(std::lround(entry.window.width)),
      .height = static_cast<int>(std::lround(entry.window.height)),
      .min_width = static_cast<int>(std::lround(entry.window.min_width.value_or(0))),
      .min_height = static_cast<int>(std::lround(entry.window.min_height.value_or(0))),
  };
  return platform::WindowMemory{
      .folder_name = std::string(config::data_directory_name),
      .file_name = std::string(window_state::file_name),
      .restore =
          [services, defaults](const platform::StoredState& stored, const std::vector<platform::ScreenArea>& monitors,
                               bool can_place) {
            auto restored = window_state::restore(stored, monitors, can_place, defaults);
            // A problem is only reported; the placement is returned either way.
            if (restored.problem) {
              services.write_error_line(std::string(diagnostic_prefix) + std::string(damaged_state_message) +
                                        stored.location + ": " + *restored.problem);
            }
            return restored.placement;
          },
      .remember = window_state::remember,
      // Said once: the window settles often, and the reason stays the same.
      .not_kept =
          [services, said = std::make_shared<bool>(false)](const std::string& problem) {
            // Copies of this hook share the flag through the pointer, so the line is still written
            // once.
            if (*said) return;
            *said = true;
            services.write_error_line(std::string(diagnostic_prefix) + std::string(state_not_kept_message) + problem);
          },
  };
}

}  // namespace veltrano
