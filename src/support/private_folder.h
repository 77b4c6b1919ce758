#pragma once
// Folders that hold what only their user may read (cookies, site storage,
// caches of pages): made 0700 before anything is put in them, and tightened
// to 0700 when they already exist, whatever the umask made of them.
#include <expected>
#include <string>

namespace veltrano::support {

// Creates `path` and any missing parent as 0700, or takes an existing
// folder's group and other permissions away. Fails with a display text when
// the folder cannot be made or changed (not a folder, another owner's).
std::expected<void, std::string> make_private_folder(const std::string& path);

}  // namespace veltrano::support
