/*
 * Finds this program's network processes by scanning /proc and calls back when one exits.
 * watch_running() opens a pidfd for each one found and hangs it on the main loop; exited() closes
 * it and reports. A process started after a scan is not noticed until watch_running() is called
 * again.
 */
#include "platform/gtk/network_process_watch.h"

#include <glib-unix.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace veltrano::platform::gtk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view network_process_name = "WebKitNetworkProcess";

// Gives "" when the process has gone in the meantime, which callers treat as no match.
std::string read_proc(pid_t pid, const char* what) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + what, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The parent named in /proc/PID/stat: "PID (COMMAND) STATE PPID ...", where
// the command may itself hold ") ".
pid_t parent_of(pid_t pid) {
  const std::string stat = read_proc(pid, "stat");
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  // For "42 (a) b) S 7" the last ')' leaves " S 7", so the parent is 7.
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

}  // namespace

std::vector<pid_t> network_processes_of(pid_t parent) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    const auto [end, failed] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // The whole name must be a number; this passes over entries such as "self".
    if (failed != std::errc{} || end != name.data() + name.size()) continue;
    if (parent_of(pid) != parent) continue;
    if (read_proc(pid, "cmdline").find(network_process_name) != std::string::npos) found.push_back(pid);
  }
  return found;
}

NetworkProcessWatch::~NetworkProcessWatch() {
  for (auto& [pid, watched] : watched_) {
    // The source goes before its descriptor is closed, so the main loop does not poll a closed
    // one.
    g_source_remove(watched.source);
    ::close(watched.pidfd);
  }
}

void NetworkProcessWatch::watch_running() {
  for (pid_t pid : network_processes_of(::getpid())) {
    // Makes repeated calls harmless: a process already watched gets no second pidfd.
    if (watched_.contains(pid)) continue;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) continue;  // gone already, or a kernel without pidfds: nothing to watch
    watched_[pid] = Watched{.pidfd = pidfd, .source = g_unix_fd_add(pidfd, G_IO_IN, exited, this)};
  }
}

gboolean NetworkProcessWatch::exited(gint fd, GIOCondition, gpointer data) {
  auto* self = static_cast<NetworkProcessWatch*>(data);
  for (auto it = self->watched_.begin(); it != self->watched_.end(); ++it) {
    if (it->second.pidfd != fd) continue;
    ::close(fd);
    // Erased before on_gone_ runs, so a callback that calls watch_running() no longer sees the
    // ended process, and the destructor will not remove this source again.
    self->watched_.erase(it);
    break;
  }
  self->on_gone_();
  return G_SOURCE_REMOVE;
}

}  // namespace veltrano::platform::gtk
