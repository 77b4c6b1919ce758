/*
 * Scans the command line once for the flag and the start address, and works out the permissions
 * path from two directory names passed in as text.
 */
#include "lib/launch_arguments.h"

#include "lib/config.h"
#include "url/url.h"

namespace veltrano {

LaunchArguments read_launch_arguments(std::span<const std::string> arguments) {
  LaunchArguments launch;
  for (const std::string& argument : arguments) {
    if (argument == forget_permissions_flag) {
      launch.forget_permissions = true;
    } else if (!launch.address && !argument.starts_with('-') && url::parse(argument)) {
      launch.address = argument;
    }
  }
  return launch;
}

std::filesystem::path permissions_file(std::string_view xdg_state_home, std::string_view home) {
  const std::filesystem::path state(xdg_state_home);
  // An empty path is not absolute, so "" falls back to the home directory just as a relative value
  // does.
  const std::filesystem::path base = state.is_absolute() ? state : std::filesystem::path(home) / ".local/state";
  return base / config::data_directory_name / permissions_file_name;
}

}  // namespace veltrano
