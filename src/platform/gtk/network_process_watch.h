#pragma once
// Notices when the web engine's network process ends. The engine says
// nothing to the downloads it was running when that happens (a crash, or
// the session going away under it): they neither fail nor finish. So the
// downloads watch the process themselves, as a child of this program, named
// by its command line, through a pidfd that becomes readable when it exits.
#include <sys/types.h>

#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include <glib.h>

namespace veltrano::platform::gtk {

// The children of `parent` whose command line names the network process
// (directly, or as what a sandbox launcher starts).
std::vector<pid_t> network_processes_of(pid_t parent);

class NetworkProcessWatch {
 public:
  explicit NetworkProcessWatch(std::function<void()> on_gone) : on_gone_(std::move(on_gone)) {}
  ~NetworkProcessWatch();
  NetworkProcessWatch(const NetworkProcessWatch&) = delete;
  NetworkProcessWatch& operator=(const NetworkProcessWatch&) = delete;

  // Starts watching every network process of this program not watched yet;
  // `on_gone` runs on the main loop when one of them ends.
  void watch_running();

 private:
  struct Watched {
    int pidfd = -1;
    guint source = 0;
  };
  static gboolean exited(gint fd, GIOCondition, gpointer self);

  std::function<void()> on_gone_;
  std::map<pid_t, Watched> watched_;
};

}  // namespace veltrano::platform::gtk
