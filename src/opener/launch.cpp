#include "opener/launch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace veltrano::opener {
namespace {

// Closes a descriptor when the parent is done with it. A forked child leaves
// through _exit, so its copies are never closed by this.
class Descriptor {
 public:
  Descriptor(int fd, const SystemCalls& calls) : fd_(fd), calls_(calls) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)), calls_(other.calls_) {}
  ~Descriptor() { reset(); }
  Descriptor& operator=(Descriptor&&) = delete;

  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) calls_.close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  const SystemCalls& calls_;
};

// A pipe whose write end vanishes on a successful exec: the parent reads
// either end-of-file (the program runs) or the errno of the step that failed.
struct StartReport {
  Descriptor read_end;
  Descriptor write_end;
};

// Everything the child needs, prepared before fork: after it, in a process
// that had threads, allocating is not safe.
struct ExecPlan {
  std::vector<char*> argv;
  char* const* envp;
};

ExecPlan plan_exec(const Command& command) {
  ExecPlan plan{{}, environ};
  plan.argv.reserve(command.arguments.size() + 2);
  plan.argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const auto& argument : command.arguments) plan.argv.push_back(const_cast<char*>(argument.c_str()));
  plan.argv.push_back(nullptr);
  return plan;
}

[[noreturn]] void leave(const SystemCalls& calls, int status) {
  calls.exit_now(status);
  ::_exit(status);  // only if a replacement exit returned
}

[[noreturn]] void report_and_leave(const SystemCalls& calls, int report_fd, int error_number) {
  while (calls.write(report_fd, &error_number, sizeof error_number) < 0 && errno == EINTR) {
  }
  leave(calls, 127);
}

// In the forked child: standard streams on /dev/null, optionally a new
// session, then the program. Only async-signal-safe calls from here on.
[[noreturn]] void become_program(const SystemCalls& calls, const ExecPlan& plan, int report_fd, bool new_session) {
  if (new_session && calls.setsid() < 0) report_and_leave(calls, report_fd, errno);
  // Opened here, without close-on-exec, so that it survives the exec even
  // when it lands on one of the standard descriptors itself.
  const int null_fd = calls.open("/dev/null", O_RDWR);
  if (null_fd < 0) report_and_leave(calls, report_fd, errno);
  for (int target = 0; target <= 2; ++target) {
    if (calls.dup2(null_fd, target) < 0) report_and_leave(calls, report_fd, errno);
  }
  if (null_fd > 2) calls.close(null_fd);
  calls.execve(plan.argv[0], plan.argv.data(), plan.envp);
  report_and_leave(calls, report_fd, errno);
}

// A child process, with the parent's ends of its start report. In the child
// itself `pid` is 0.
struct Forked {
  pid_t pid;
  StartReport report;
};

std::expected<Forked, OpenerError> fork_with_report(const SystemCalls& calls) {
  int fds[2];
  if (calls.pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(OpenerError::io_system(errno));
  Forked forked{0, {Descriptor(fds[0], calls), Descriptor(fds[1], calls)}};
  forked.pid = calls.fork();
  if (forked.pid < 0) return std::unexpected(OpenerError::io_system(errno));
  // The parent keeps only the read end, so that end-of-file means the
  // child's copies are all gone.
  if (forked.pid > 0) forked.report.write_end.reset();
  return forked;
}

// Blocks until the child has executed the program (end of file) or written
// the errno of its failure.
std::expected<void, OpenerError> read_start_report(const SystemCalls& calls, int read_fd) {
  int error_number = 0;
  std::size_t got = 0;
  while (got < sizeof error_number) {
    const ssize_t n = calls.read(read_fd, reinterpret_cast<char*>(&error_number) + got, sizeof error_number - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(OpenerError::io_system(errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got == 0) return {};
  // Four bytes to a pipe arrive whole; a fragment means the report is lost.
  return std::unexpected(OpenerError::io_system(got == sizeof error_number ? error_number : EIO));
}

// Collects a child's exit status; -1 with errno when that fails.
pid_t reap(const SystemCalls& calls, pid_t pid, int& status) {
  pid_t result;
  while ((result = calls.waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  return result;
}

void append_quoted(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

std::expected<void, OpenerError> start_detached(const Command& command, const SystemCalls& calls) {
  const ExecPlan plan = plan_exec(command);
  auto forked = fork_with_report(calls);
  if (!forked) return std::unexpected(forked.error());
  if (forked->pid == 0) {
    // The intermediate process: fork once more and leave at once, so that
    // the program is not our child and init adopts it.
    const int report_fd = forked->report.write_end.get();
    const pid_t grandchild = calls.fork();
    if (grandchild < 0) report_and_leave(calls, report_fd, errno);
    if (grandchild > 0) leave(calls, 0);
    become_program(calls, plan, report_fd, /*new_session=*/true);
  }

  // The intermediate process is gone almost at once; collect it so that it
  // leaves no zombie. Failure here (ECHILD when SIGCHLD is ignored and the
  // system reaped it already) changes nothing for the caller.
  int status = 0;
  reap(calls, forked->pid, status);
  return read_start_report(calls, forked->report.read_end.get());
}

std::expected<void, OpenerError> run_to_completion(const Command& command, const SystemCalls& calls) {
  const ExecPlan plan = plan_exec(command);
  auto forked = fork_with_report(calls);
  if (!forked) return std::unexpected(forked.error());
  if (forked->pid == 0) become_program(calls, plan, forked->report.write_end.get(), /*new_session=*/false);

  const auto started = read_start_report(calls, forked->report.read_end.get());
  int status = 0;
  const bool reaped = reap(calls, forked->pid, status) >= 0;
  const int wait_error = errno;
  if (!started) return started;
  if (!reaped) return std::unexpected(OpenerError::io_system(wait_error));
  if (status != 0) {
    return std::unexpected(
        OpenerError::io_other("Launcher " + display_command(command) + " failed with " + std::to_string(status)));
  }
  return {};
}

std::string display_command(const Command& command) {
  std::string text;
  append_quoted(text, command.program);
  for (const auto& argument : command.arguments) {
    text += ' ';
    append_quoted(text, argument);
  }
  return text;
}

}  // namespace veltrano::opener
