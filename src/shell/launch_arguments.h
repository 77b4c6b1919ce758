#pragma once
// The command line the shell acts on: one address to show, and the flag
// that forgets the answers to the page's permission requests. Every other
// argument is ignored, as it always was.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veltrano {

struct LaunchArguments {
  bool forget_permissions = false;
  // The first argument that reads as an absolute address; text that does
  // not ("extra-arg") is an argument like any other, and ignored.
  std::optional<std::string> address;

  friend bool operator==(const LaunchArguments&, const LaunchArguments&) = default;
};

// `arguments` without the program's own name.
LaunchArguments read_launch_arguments(std::span<const std::string> arguments);

inline constexpr std::string_view forget_permissions_flag = "--forget-permissions";

inline constexpr std::string_view permissions_forgotten_line =
    "Forgot the answers given to Veltrano's permission requests; it will ask again.";
inline constexpr std::string_view no_permissions_line = "Veltrano remembers no answers to permission requests.";
inline constexpr std::string_view forget_failure_prefix = "veltrano: cannot forget the permission answers: ";

}  // namespace veltrano
