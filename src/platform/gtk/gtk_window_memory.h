#pragma once
// Restores a window as its memory says and keeps its state as it settles:
// the state file read and written with GKeyFile, the monitors and the
// window's size, state, place and zoom read from GTK and WebKit.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <vector>

#include "platform/freedesktop/glib_ptr.h"
#include "platform/window_memory.h"

namespace veltrano::platform::gtk {

// How long the window must stay still before its state is written: a drag
// or a resize reports many sizes.
inline constexpr std::chrono::milliseconds state_settle_delay{500};

// The state file's one group.
inline constexpr const char* state_group = "window";

class WindowMemoryAdapter {
 public:
  WindowMemoryAdapter(GtkWindow* window, WebKitWebView* view, const WindowMemory& memory);
  ~WindowMemoryAdapter();  // writes what has not been written
  WindowMemoryAdapter(const WindowMemoryAdapter&) = delete;
  WindowMemoryAdapter& operator=(const WindowMemoryAdapter&) = delete;

  // Reads the stored state and applies it: size, place, maximised and
  // full-screen state, zoom. Before the window is shown.
  void restore();

 private:
  static gboolean changed(GtkWidget*, GdkEvent*, gpointer self);
  static void zoom_changed(GObject*, GParamSpec*, gpointer self);
  static gboolean closing(GtkWidget*, GdkEvent*, gpointer self);
  static void destroyed(GtkWidget*, gpointer self);

  void settle_later();
  void take_snapshot();
  void write();

  GtkWindow* window_;
  WebKitWebView* view_;
  const WindowMemory& memory_;
  std::string path_;
  WindowSnapshot snapshot_;
  bool dirty_ = false;
  guint settle_ = 0;
  std::vector<SignalConnection> connections_;
};

}  // namespace veltrano::platform::gtk
