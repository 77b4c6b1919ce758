#include "support/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "support/os_error.h"

namespace veltrano::support {

std::expected<FileLock, FileLock::Failure> FileLock::acquire(const std::string& path) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  // A link planted at the lock's place is not followed: the lock would
  // otherwise create, or hold open, whatever file it points at.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(Failure{.busy = false, .message = "cannot open " + path + ": " + os_error_text(errno)});
  // flock, not fcntl locks: held per open file, so a second acquire in the
  // same process is refused too, and released by the kernel if we crash.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return std::unexpected(Failure{.busy = true, .message = path + " is locked by another process"});
    return std::unexpected(Failure{.busy = false, .message = "cannot lock " + path + ": " + os_error_text(error)});
  }
  return FileLock(fd);
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace veltrano::support
