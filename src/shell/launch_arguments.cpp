/*
 * Scans the arguments once, keeping the first usable address.
 */
#include "shell/launch_arguments.h"

#include "shell/config.h"
#include "url/url.h"

namespace veltrano {

LaunchArguments read_launch_arguments(std::span<const std::string> arguments) {
  LaunchArguments launch;
  // The loop runs on after an address is found, so the flag counts wherever it stands.
  for (const std::string& argument : arguments) {
    if (argument == forget_permissions_flag) {
      launch.forget_permissions = true;
    } else if (!launch.address && !argument.starts_with('-') && url::parse(argument)) {
      launch.address = argument;
    }
  }
  return launch;
}


}  // namespace veltrano
