#include "support/private_folder.h"

#include <sys/stat.h>

#include <cerrno>

#include "support/os_error.h"

namespace veltrano::support {
namespace {

constexpr mode_t private_mode = S_IRWXU;

std::expected<void, std::string> failure(const std::string& what, const std::string& path, int error) {
  return std::unexpected("cannot " + what + " " + path + ": " + os_error_text(error));
}

// Makes `path` and whatever of it is missing, each new folder 0700 (mkdir's
// mode passes through the umask, which only ever takes away). Folders that
// exist are left as they are: above ours they are the user's own.
std::expected<void, std::string> create_missing(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return {};
  if (errno != ENOENT) return failure("read", path, errno);
  const auto slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (auto parent = create_missing(path.substr(0, slash)); !parent) return parent;
  }
  if (::mkdir(path.c_str(), private_mode) != 0 && errno != EEXIST) return failure("create", path, errno);
  return {};
}

}  // namespace

std::expected<void, std::string> make_private_folder(const std::string& path) {
  if (path.empty()) return std::unexpected(std::string("no folder named"));
  if (auto made = create_missing(path); !made) return made;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return failure("read", path, errno);
  if (!S_ISDIR(info.st_mode)) return std::unexpected(path + " is not a folder");
  if ((info.st_mode & 07777) != private_mode && ::chmod(path.c_str(), private_mode) != 0) {
    return failure("restrict", path, errno);
  }
  return {};
}

}  // namespace veltrano::support
