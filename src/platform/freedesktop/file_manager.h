#pragma once
// The desktop's file manager over the session bus
// (org.freedesktop.FileManager1), and the user's folders (XDG user-dirs).
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace veltrano::platform::freedesktop {

// Shows `paths` selected in the desktop's file manager; the error is a
// display text.
std::expected<void, std::string> reveal_in_file_manager(const std::vector<std::string>& paths);

// The user's download folder (XDG user-dirs), or the home folder when none
// is set.
std::filesystem::path downloads_folder();

}  // namespace veltrano::platform::freedesktop
