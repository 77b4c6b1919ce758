#pragma once
// The files of one download on disk. The engine writes a download, and any
// file of its own beside it, inside a private folder the shell makes in the
// download folder for it alone; so no name the engine picks can meet a file
// or a link someone else put in the download folder. Only the finished file
// comes out, under a name nothing else holds.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace veltrano {

// Starts the private folder's name; a hidden name, so it stays out of sight
// while the download runs.
inline constexpr std::string_view private_download_folder_prefix = ".veltrano-download-";

// A new folder only this user can enter, inside `folder` (made when
// missing). The error says what went wrong, in words.
std::expected<std::filesystem::path, std::string> make_private_download_folder(const std::filesystem::path& folder);

// Gives `file` the first of `name`, "name (1)", ... (see numbered_name)
// that nothing holds in `folder`, never replacing anything there, not even a
// dangling link; the path it took. The file is gone from where it was.
std::expected<std::filesystem::path, std::string> place_without_replacing(const std::filesystem::path& file,
                                                                          const std::filesystem::path& folder,
                                                                          std::string_view name);

// Removes a private folder and whatever the engine left in it.
void remove_private_download_folder(const std::filesystem::path& folder);

}  // namespace veltrano
