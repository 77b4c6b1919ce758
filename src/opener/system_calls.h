#pragma once
// The system calls the opener makes, as a table of plain function pointers so
// that tests can make any of them fail. The calls made in a forked child
// (fork, setsid, dup2, execve, write, _exit) run between fork and exec in a
// possibly multi-threaded process: replacements must stay async-signal-safe
// (set errno and return, nothing more).
#include <sys/types.h>

namespace veltrano::opener {

struct SystemCalls {
  pid_t (*fork)();
  pid_t (*setsid)();
  int (*execve)(const char* program, char* const argv[], char* const envp[]);
  pid_t (*waitpid)(pid_t pid, int* status, int options);
  int (*pipe2)(int fds[2], int flags);
  int (*dup2)(int from, int to);
  int (*open)(const char* path, int flags);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t length);
  ssize_t (*write)(int fd, const void* buffer, size_t length);
  void (*exit_now)(int status);  // _exit: never returns
};

// The real calls.
const SystemCalls& real_system_calls();

}  // namespace veltrano::opener
