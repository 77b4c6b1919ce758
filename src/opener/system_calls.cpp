#include "opener/system_calls.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veltrano::opener {

const SystemCalls& real_system_calls() {
  static const SystemCalls calls{
      .fork = ::fork,
      .setsid = ::setsid,
      .execve = ::execve,
      .waitpid = ::waitpid,
      .pipe2 = ::pipe2,
      .dup2 = ::dup2,
      // open(2) is variadic; the opener never creates files, so no mode.
      .open = [](const char* path, int flags) { return ::open(path, flags); },
      .close = ::close,
      .read = ::read,
      .write = ::write,
      .exit_now = ::_exit,
  };
  return calls;
}

}  // namespace veltrano::opener
