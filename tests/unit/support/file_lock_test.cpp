/*
 * Checks FileLock::acquire, whose result is either the held lock or an error whose busy flag tells
 * a lock that is already taken from a path that cannot be used. The lock belongs to the returned
 * value: it moves with that value and is given up when the holder leaves scope. Lock files live in
 * a scratch folder named after the process, except for one path under /proc.
 */
#include "support/file_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace veltrano::support {
namespace {

namespace fs = std::filesystem;

struct ScratchFolder {
  fs::path path = fs::temp_directory_path() / ("file-lock-" + std::to_string(::getpid()));
  ~ScratchFolder() { fs::remove_all(path); }
};

TEST(FileLock, OneHolderAtATimeAcrossProcessesAndReleasedWithTheValue) {
  ScratchFolder scratch;
  // Neither the scratch folder nor "store" exists yet, so acquire has to create the missing
  // parents itself.
  const std::string path = (scratch.path / "store" / "lock").string();
  {
    auto first = FileLock::acquire(path);
    ASSERT_TRUE(first) << first.error().message;

    auto second = FileLock::acquire(path);
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().busy);

    // Another process sees it held too.
    const pid_t child = ::fork();
    // The child reports through its exit status, 0 for acquired and 1 for refused. It leaves by
    // _exit so that no destructor runs there and removes the scratch folder it shares with the
    // parent.
    if (child == 0) _exit(FileLock::acquire(path) ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);

    FileLock moved = std::move(*first);  // moving keeps the lock
    EXPECT_FALSE(FileLock::acquire(path));
  }
  EXPECT_TRUE(FileLock::acquire(path)) << "released when the holder went away";
}

TEST(FileLock, AnUnusableFileIsAFailureThatIsNotBusy) {
  // /proc/version is a regular file, so nothing can be opened or created beneath it, even by root.
  auto lock = FileLock::acquire("/proc/version/lock");
  ASSERT_FALSE(lock);
  EXPECT_FALSE(lock.error().busy);
  EXPECT_NE(lock.error().message.find("/proc/version/lock"), std::string::npos);
}

TEST(FileLock, ALinkAtTheLockIsNotFollowed) {
  ScratchFolder scratch;
  fs::create_directories(scratch.path);
  const fs::path target = scratch.path / "elsewhere";
  const fs::path path = scratch.path / "lock";
  fs::create_symlink(target, path);  // dangling

  auto lock = FileLock::acquire(path.string());
  ASSERT_FALSE(lock);
  EXPECT_FALSE(lock.error().busy);
  EXPECT_FALSE(fs::exists(target)) << "the link's target was created";
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
}

}  // namespace
}  // namespace veltrano::support
