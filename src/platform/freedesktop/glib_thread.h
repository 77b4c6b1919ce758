#pragma once
// A thread of its own running a GLib main context, for services whose D-Bus
// exchanges must depend neither on the toolkit's main loop nor on the
// threads that call them.
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <thread>

#include "platform/freedesktop/glib_ptr.h"

namespace veltrano::platform::freedesktop {

class GlibThread {
 public:
  // Starts the thread; its context is the thread-default context there, so
  // asynchronous calls made on it complete on it.
  GlibThread();
  // Quits the loop and joins the thread; sources not yet run are destroyed
  // with the context.
  ~GlibThread();
  GlibThread(const GlibThread&) = delete;
  GlibThread& operator=(const GlibThread&) = delete;

  // Runs `task` on the thread, later, whichever thread calls.
  void post(std::move_only_function<void()> task);
  // Ends the loop; called on the thread, by a task, when its work is done.
  void quit() { g_main_loop_quit(loop_.get()); }
  // Waits until a task has ended the loop.
  void join() { thread_.join(); }

 private:
  GMainContextPtr context_;
  GMainLoopPtr loop_;
  std::thread thread_;
};

}  // namespace veltrano::platform::freedesktop
