#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "opener/launch.h"
#include "opener/system_calls.h"

namespace veltrano::opener {
namespace {

// Replacements that fail the way the kernel would. Those that run in a forked
// child only set errno and return, as async-signal-safety demands. The fork
// counter is copied into the child by fork itself, so a child sees the count
// its parent had.
int forks_so_far = 0;

pid_t first_fork_fails() {
  errno = EAGAIN;
  return -1;
}

pid_t second_fork_fails() {
  if (++forks_so_far == 2) {
    errno = ENOMEM;
    return -1;
  }
  return ::fork();
}

pid_t setsid_fails() {
  errno = EPERM;
  return -1;
}

int execve_fails(const char*, char* const[], char* const[]) {
  errno = ENOEXEC;
  return -1;
}

int pipe2_fails(int[2], int) {
  errno = EMFILE;
  return -1;
}

int open_fails(const char*, int) {
  errno = ENFILE;
  return -1;
}

int dup2_fails(int, int) {
  errno = EBADF;
  return -1;
}

struct Case {
  const char* name;
  void (*break_one)(SystemCalls&);
  const char* detached_error;
  const char* waited_error;  // nullptr: the call is not made on that path
};

const Case cases[] = {
    {"pipe2", [](SystemCalls& c) { c.pipe2 = pipe2_fails; }, "Too many open files (os error 24)",
     "Too many open files (os error 24)"},
    {"first fork", [](SystemCalls& c) { c.fork = first_fork_fails; },
     "Resource temporarily unavailable (os error 11)", "Resource temporarily unavailable (os error 11)"},
    {"second fork", [](SystemCalls& c) { c.fork = second_fork_fails; }, "Cannot allocate memory (os error 12)",
     nullptr},
    {"setsid", [](SystemCalls& c) { c.setsid = setsid_fails; }, "Operation not permitted (os error 1)", nullptr},
    {"open /dev/null", [](SystemCalls& c) { c.open = open_fails; }, "Too many open files in system (os error 23)",
     "Too many open files in system (os error 23)"},
    {"dup2", [](SystemCalls& c) { c.dup2 = dup2_fails; }, "Bad file descriptor (os error 9)",
     "Bad file descriptor (os error 9)"},
    {"execve", [](SystemCalls& c) { c.execve = execve_fails; }, "Exec format error (os error 8)",
     "Exec format error (os error 8)"},
};

bool no_children_left() {
  int status = 0;
  return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

int open_descriptor_count() {
  int count = 0;
  for (int fd = 0; fd < 1024; ++fd) count += fcntl(fd, F_GETFD) != -1;
  return count;
}

// /bin/true stands in for the launcher: were a replacement not to fail, the
// program would run and end at once.
const Command command{"/bin/true", {"https://example.com/"}};

TEST(SystemCallFailures, DetachedStartReportsTheFailingCallsErrno) {
  const int descriptors_before = open_descriptor_count();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SystemCalls calls = real_system_calls();
    c.break_one(calls);
    forks_so_far = 0;
    const auto started = start_detached(command, calls);
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().kind, OpenerError::Kind::io);
    EXPECT_EQ(started.error().message(), c.detached_error);
    EXPECT_TRUE(no_children_left()) << "the intermediate process was not collected";
    EXPECT_EQ(open_descriptor_count(), descriptors_before) << "a descriptor leaked";
  }
}

TEST(SystemCallFailures, WaitedRunReportsTheFailingCallsErrno) {
  const int descriptors_before = open_descriptor_count();
  for (const auto& c : cases) {
    if (!c.waited_error) continue;
    SCOPED_TRACE(c.name);
    SystemCalls calls = real_system_calls();
    c.break_one(calls);
    const auto ran = run_to_completion(command, calls);
    ASSERT_FALSE(ran.has_value());
    EXPECT_EQ(ran.error().message(), c.waited_error);
    EXPECT_TRUE(no_children_left());
    EXPECT_EQ(open_descriptor_count(), descriptors_before);
  }
}

TEST(SystemCallFailures, TheRealCallsStartTheSameCommand) {
  // The counterpart of the table: with nothing replaced both paths succeed.
  EXPECT_TRUE(start_detached(command).has_value());
  EXPECT_TRUE(run_to_completion(command).has_value());
  EXPECT_TRUE(no_children_left());
}

}  // namespace
}  // namespace veltrano::opener
