#pragma once
// The user's answers to the page's permission requests, kept between runs
// in a small key file in the user's state folder:
//
//   [permissions]
//   camera=allow
//   microphone=block
//
// Deleting the file forgets them (`veltrano-desktop --forget-permissions`
// does so through forget_permissions).
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/page_permissions.h"
#include "shell/effects.h"
#include "platform/permissions.h"

namespace veltrano {

inline constexpr std::string_view permissions_file_name = "permissions.ini";
inline constexpr std::string_view permissions_group = "permissions";
// Written after diagnostic_prefix when the file cannot be written.
inline constexpr std::string_view remember_failure_message = "cannot remember the answer: ";

// The shell's state folder: $XDG_STATE_HOME/veltrano-desktop, or
// ~/.local/state/veltrano-desktop when that is unset or not absolute.
// Nothing when neither variable helps. `environment` looks a variable up.
std::optional<std::filesystem::path> user_state_folder(
    const std::function<const char*(const char*)>& environment = [](const char* name) { return std::getenv(name); });

std::filesystem::path permissions_file(const std::filesystem::path& state_folder);

// The answers a file's text holds. Lines it cannot read (another group, an
// unknown kind or answer, no "=") are passed over: an answer lost is only
// asked again.
RememberedPermissions parse_permissions(std::string_view text);
std::string format_permissions(const RememberedPermissions& remembered);

// Removes the file of answers in `state_folder`: true when there was one.
// No file is no error.
std::expected<bool, std::string> forget_permissions(const std::filesystem::path& state_folder);

// The answers of this run, read once from `file` and written back after
// each new one. Without a file (no state folder) they last for the run.
class PermissionMemory {
 public:
  // The file is read when an answer is first needed, not at start-up.
  explicit PermissionMemory(std::optional<std::filesystem::path> file) : file_(std::move(file)) {}
  const RememberedPermissions& answers() const;
  const std::optional<std::filesystem::path>& file() const { return file_; }
  // Keeps the answer, and writes the file; the answer holds for this run
  // even when writing fails.
  std::expected<void, std::string> remember(PermissionSet kinds, PermissionAnswer answer);

 private:
  std::optional<std::filesystem::path> file_;
  mutable std::optional<RememberedPermissions> answers_;  // read on first use
};

// The window's permission hooks over `memory`; failures to write the file
// are reported through `services` and cost nothing else.
platform::PermissionHooks permission_hooks(std::shared_ptr<PermissionMemory> memory, Effects services);

}  // namespace veltrano
