#include "downloads/download_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "downloads/download_names.h"
#include "support/os_error.h"

namespace veltrano {
namespace {

namespace fs = std::filesystem;

// More clashes than this means something is wrong with the folder.
constexpr unsigned max_number = 10000;

enum class Moved { done, taken, failed };

// Moves `from` to `to` unless something is already there. A hard link fails
// rather than replace; file systems without hard links get a rename that
// refuses to replace, or where even that is missing, a check and a rename.
Moved move_without_replacing(const fs::path& from, const fs::path& to, int* error_number) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return Moved::done;
  }
  int err = errno;
  if (err == EEXIST) return Moved::taken;
  if (err != EPERM && err != EOPNOTSUPP && err != EMLINK && err != ENOSYS) {
    *error_number = err;
    return Moved::failed;
  }
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Moved::done;
  err = errno;
  if (err == EEXIST) return Moved::taken;
  if (err != EINVAL && err != ENOSYS) {
    *error_number = err;
    return Moved::failed;
  }
  std::error_code error;
  if (fs::exists(fs::symlink_status(to, error))) return Moved::taken;
  if (::rename(from.c_str(), to.c_str()) != 0) {
    *error_number = errno;
    return Moved::failed;
  }
  return Moved::done;
}

}  // namespace

std::expected<fs::path, std::string> make_private_download_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return std::unexpected("cannot make " + folder.string() + ": " + error.message());
  std::string pattern = (folder / (std::string(private_download_folder_prefix) + "XXXXXX")).string();
  // mkdtemp makes the folder with mode 0700 under a name it picks at random.
  if (!::mkdtemp(pattern.data())) {
    return std::unexpected("cannot write in " + folder.string() + ": " + support::os_error_text(errno));
  }
  return fs::path(pattern);
}

std::expected<fs::path, std::string> place_without_replacing(const fs::path& file, const fs::path& folder,
                                                             std::string_view name) {
  for (unsigned number = 0; number < max_number; ++number) {
    const fs::path target = folder / numbered_name(name, number);
    int error_number = 0;
    switch (move_without_replacing(file, target, &error_number)) {
      case Moved::taken:
        continue;
      case Moved::failed:
        return std::unexpected(target.string() + ": " + support::os_error_text(error_number));
      case Moved::done:
        return target;
    }
  }
  return std::unexpected("no free name in " + folder.string());
}

void remove_private_download_folder(const fs::path& folder) {
  std::error_code ignored;
  // remove_all removes links, never what they point to.
  fs::remove_all(folder, ignored);
}

}  // namespace veltrano
