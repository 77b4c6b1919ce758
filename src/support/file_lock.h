#pragma once
// An exclusive advisory lock on a file, held for as long as the value lives.
// Used to keep one process per web data store: a second process on the same
// store would lose the first one's writes.
#include <expected>
#include <string>

namespace veltrano::support {

class FileLock {
 public:
  // Creates `path` if needed (and its folder) and locks it without waiting.
  // Fails with a display text when another holder has it or the file cannot
  // be made; `busy` tells the first case from the others.
  struct Failure {
    bool busy = false;
    std::string message;
  };
  static std::expected<FileLock, Failure> acquire(const std::string& path);

  FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace veltrano::support
