/*
 * Tells whether a desktop entry exists for an identifier by building the list of XDG data
 * directories from the environment and probing each one in order until a regular file turns up.
 * Variables are read through a caller's function; the overload without a directory list supplies
 * one based on std::getenv.
 */
#include "notifications/desktop_entry.h"

#include <cstdlib>
#include <system_error>

namespace veltrano::notifications {
namespace {

constexpr std::string_view default_data_dirs = "/usr/local/share:/usr/share";

void add_if_absolute(std::vector<std::filesystem::path>& dirs, std::string_view dir) {
  std::filesystem::path path(dir);
  if (path.is_absolute()) dirs.push_back(std::move(path));
}

}  // namespace

std::vector<std::filesystem::path> xdg_data_dirs(const EnvironmentLookup& environment) {
  std::vector<std::filesystem::path> dirs;
  // A variable that is set but empty counts as unset. A relative XDG_DATA_HOME is dropped without
  // falling back to HOME.
  if (auto home = environment("XDG_DATA_HOME"); home && !home->empty()) {
    add_if_absolute(dirs, *home);
  } else if (auto user = environment("HOME"); user && !user->empty()) {
    add_if_absolute(dirs, *user + "/.local/share");
  }
  auto system = environment("XDG_DATA_DIRS");
  // The view may point into `system`, which therefore has to outlive the loop.
  std::string_view list = system && !system->empty() ? std::string_view(*system) : default_data_dirs;
  while (!list.empty()) {
    const auto colon = list.find(':');
    // An empty entry, as in "/a::/b", makes an empty path, which is not absolute and so is
    // skipped.
    add_if_absolute(dirs, list.substr(0, colon));
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return dirs;
}

bool desktop_entry_installed(std::string_view identifier, const std::vector<std::filesystem::path>& data_dirs) {
  if (identifier.empty() || identifier.find('/') != std::string_view::npos) return false;
  const std::string file_name = std::string(identifier) + ".desktop";
  for (const auto& dir : data_dirs) {
    // With an error code, a missing or unreadable directory counts as no match instead of
    // throwing, and the search moves on.
    std::error_code error;
    if (std::filesystem::is_regular_file(dir / "applications" / file_name, error)) return true;
  }
  return false;
}

bool desktop_entry_installed(std::string_view identifier) {
  const EnvironmentLookup environment = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  return desktop_entry_installed(identifier, xdg_data_dirs(environment));
}

}  // namespace veltrano::notifications
