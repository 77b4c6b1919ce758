/*
 * Starts child processes with redirected standard streams and collects what they print under
 * deadlines. The Process constructor forks and leaves the parent with pipe ends; read_line() cuts
 * lines from out_buffer_ and calls fill() when no whole line is there. While they wait, fill() and
 * wait() also move standard error into err_buffer_, so a talkative child does not stall on a full
 * pipe. wait() records the exit status once, and the destructor takes a missing status to mean
 * that the child must still be killed and reaped.
 */
#include "e2e/support/process.h"

#include "e2e/support/session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace veltrano::e2e {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "veltrano-e2e.XXXXXX").string();
  // mkdtemp replaces the X's inside `pattern` itself, so the real path can be read from it only
  // after the call.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& text) const {
  auto file = path_ / name;
  // `name` may contain folders: "a/b.txt" needs path_/a before the stream can create the file.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// An empty value tells the Process constructor to unset the variable, so outside Wayland the child
// gets no XDG_RUNTIME_DIR at all.
std::map<std::string, std::string> clean_home_environment(const std::filesystem::path& home) {
  return {{"HOME", home.string()},
          {"XDG_DATA_HOME", (home / ".local/share").string()},
          {"XDG_CACHE_HOME", (home / ".cache").string()},
          {"XDG_CONFIG_HOME", (home / ".config").string()},
          {"XDG_STATE_HOME", (home / ".local/state").string()},
          // A Wayland client finds its compositor there; elsewhere tests
          // keep out of the session's runtime folder.
          {"XDG_RUNTIME_DIR", wayland_session() && std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : ""},
          // Keep GTK from looking for an accessibility bus in tests.
          {"NO_AT_BRIDGE", "1"}};
}

Process::Process(std::vector<std::string> argv, const std::map<std::string, std::string>& env_overrides,
                 bool piped_input) {
  // A map lets an override replace the inherited entry instead of adding a second one. Entries
  // split at the first '=', so "A=b=c" becomes A with the value "b=c".
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [k, v] : env_overrides) {
    if (v.empty()) {
      env.erase(k);
    } else {
      env[k] = v;
    }
  }
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  // These arrays point into env_strings and argv, which must stay unchanged until execve; both
  // need the closing null pointer.
  std::vector<char*> envp, args;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  for (auto& s : argv) args.push_back(s.data());
  args.push_back(nullptr);

  int out[2], err[2], in[2] = {-1, -1};
  // Close-on-exec drops the original descriptors in the child, while the dup2 copies on 0, 1 and 2
  // stay open. Otherwise the child would hold the write end of its own input and never see it end.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (piped_input && pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    dup2(piped_input ? in[0] : open("/dev/null", O_RDONLY), 0);
    execve(args[0], args.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and stream buffers copied from
    // the parent.
    _exit(127);
  }
  // End of file arrives only when every write end is closed, so the parent must give up its own
  // copies.
  close(out[1]);
  close(err[1]);
  if (piped_input) {
    close(in[0]);
    in_fd_ = in[1];
  }
  out_fd_ = out[0];
  err_fd_ = err[0];
  fcntl(out_fd_, F_SETFL, O_NONBLOCK);
  fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

Process::~Process() {
  if (!status_) {
    kill(pid_, SIGKILL);
    wait(5s);
  }
  close(out_fd_);
  close(err_fd_);
  if (in_fd_ >= 0) close(in_fd_);
}

void Process::signal(int sig) { kill(pid_, sig); }

bool Process::write(const std::string& text) {
  if (in_fd_ < 0) return false;
  // A child that has gone must not end the test with SIGPIPE.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  std::size_t sent = 0;
  // A pipe may accept only part of the text, so the loop carries on from `sent`. With SIGPIPE
  // ignored, a closed reader shows up as a failed write and the result is false.
  while (sent < text.size()) {
    const ssize_t n = ::write(in_fd_, text.data() + sent, text.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  sigaction(SIGPIPE, &previous, nullptr);
  return sent == text.size();
}

// Takes one snapshot of /proc, then walks it breadth first from `ancestor`, which is itself not
// reported.
std::vector<pid_t> descendant_processes(pid_t ancestor, const std::string& name_prefix) {
  struct Entry {
    pid_t pid, parent;
    std::string command;
  };
  std::vector<Entry> processes;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "PID (COMMAND) STATE PPID ...": the command may hold blanks and brackets.
    const auto open = stat.find('(');
    // Searching from the right copes with brackets in the name: "12 (a) b) S 1" gives the command
    // "a) b" and the parent 1.
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    processes.push_back({static_cast<pid_t>(std::stoi(name)), ppid, stat.substr(open + 1, close - open - 1)});
  }
  // Sandboxed engine processes sit below a launcher or two, not right below
  // the program that started them.
  std::vector<pid_t> found, below{ancestor};
  // `below` grows during the loop, hence the index rather than iterators. Processes with other
  // names are added too, so that matches beneath them are reached.
  for (std::size_t i = 0; i < below.size(); ++i) {
    for (const auto& p : processes) {
      if (p.parent != below[i]) continue;
      below.push_back(p.pid);
      if (p.command.starts_with(name_prefix)) found.push_back(p.pid);
    }
  }
  return found;
}

// Reads until the pipe is empty, or with `block` until end of file, an error or a second of
// silence.
void Process::drain_stderr(bool block) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(err_fd_, buf, sizeof buf);
    if (n > 0) {
      err_buffer_.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EAGAIN && block) {
      pollfd p{err_fd_, POLLIN, 0};
      if (poll(&p, 1, 1000) > 0) continue;
    }
    return;
  }
}

// True means some bytes were added, not that a line is complete; false means the deadline or end
// of file.
bool Process::fill(std::chrono::steady_clock::time_point deadline) {
  char buf[4096];
  while (!out_eof_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    if (fds[1].revents) drain_stderr(false);
    if (fds[0].revents) {
      ssize_t n = read(out_fd_, buf, sizeof buf);
      if (n > 0) {
        out_buffer_.append(buf, static_cast<std::size_t>(n));
        return true;
      }
      if (n == 0) out_eof_ = true;
    }
  }
  return false;
}

std::optional<std::string> Process::read_line(std::chrono::milliseconds timeout) {
  // Fixed once, so all the fill() calls for one line share a single timeout.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto nl = out_buffer_.find('\n');
    if (nl != std::string::npos) {
      std::string line = out_buffer_.substr(0, nl);
      out_buffer_.erase(0, nl + 1);
      return line;
    }
    if (!fill(deadline)) return std::nullopt;
  }
}

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
  // A child can be reaped only once, so later calls answer from the stored status.
  if (status_) return status_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int raw = 0;
    pid_t r = waitpid(pid_, &raw, WNOHANG);
    if (r == pid_) {
      // Exit code 3 gives 3; death by SIGKILL (9) gives 137.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      drain_stderr(true);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    // Sleep on the child's output rather than a fixed interval.
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    // Wakes at least every 20 ms to check the child again. Standard output read here goes to
    // out_buffer_, where read_line() still finds it.
    poll(fds, 2, 20);
    if (fds[1].revents) drain_stderr(false);
    if (fds[0].revents) {
      char buf[4096];
      ssize_t n = read(out_fd_, buf, sizeof buf);
      if (n > 0) out_buffer_.append(buf, static_cast<std::size_t>(n));
    }
  }
}

std::string Process::error_output() {
  drain_stderr(false);
  return err_buffer_;
}

std::string run_command(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
  // Reads to the end of output before waiting for the exit. The 30 seconds apply to each line, and
  // the exit status is dropped.
  Process p(argv, env);
  std::string out;
  while (auto line = p.read_line(30s)) out += *line + "\n";
  p.wait(30s);
  return out;
}

}  // namespace veltrano::e2e
