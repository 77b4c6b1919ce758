#pragma once
// Whether an application is installed under an identifier on a freedesktop
// system: a desktop entry "<identifier>.desktop" in the "applications"
// folder of one of the XDG data directories.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano::notifications {

// Reads one environment variable; none when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The XDG data directories in search order: $XDG_DATA_HOME (default
// $HOME/.local/share), then each of $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share). Relative paths are ignored, as the base
// directory rules require.
std::vector<std::filesystem::path> xdg_data_dirs(const EnvironmentLookup& environment);

// True when "<identifier>.desktop" is a file in <dir>/applications for one
// of `data_dirs`. An identifier that is empty or holds a "/" names nothing.
bool desktop_entry_installed(std::string_view identifier, const std::vector<std::filesystem::path>& data_dirs);

// The same lookup against this process's environment.
bool desktop_entry_installed(std::string_view identifier);

}  // namespace veltrano::notifications
