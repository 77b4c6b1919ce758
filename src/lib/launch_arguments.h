#pragma once
// The command line the shell acts on: one address to show, and the flag
// that forgets the answers to the page's permission requests. Every other
// argument is ignored, as it always was.
#include <filesystem>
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

// Where the answers are remembered: "<state>/veltrano-desktop/permissions.ini",
// <state> being $XDG_STATE_HOME when it is an absolute path, else
// "<home>/.local/state".
std::filesystem::path permissions_file(std::string_view xdg_state_home, std::string_view home);

inline constexpr std::string_view forget_permissions_flag = "--forget-permissions";
inline constexpr std::string_view permissions_file_name = "permissions.ini";

inline constexpr std::string_view permissions_forgotten_line =
    "Forgot the answers given to Veltrano's permission requests; it will ask again.";
inline constexpr std::string_view no_permissions_line = "Veltrano remembers no answers to permission requests.";
inline constexpr std::string_view forget_failure_prefix = "veltrano: cannot forget the permission answers: ";

}  // namespace veltrano
