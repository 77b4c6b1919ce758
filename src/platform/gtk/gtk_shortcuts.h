#pragma once
// The window's keys and mouse buttons: reload, history, zoom, find, print.
// A key reaches them only when the page left it alone (WebKit hands an
// unhandled key back to the window, where a handler connected after the
// window's own sees it), so a web app's own Ctrl+F stays the app's.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "platform/freedesktop/glib_ptr.h"
#include "platform/window_controls.h"

namespace veltrano::platform::gtk {

class FindBar;
class PageRecoveryAdapter;

class WindowShortcuts {
 public:
  // Everything passed in outlives this.
  WindowShortcuts(GtkWindow* window, WebKitWebView* view, const WindowControls& controls, FindBar& find_bar,
                  PageRecoveryAdapter& recovery);
  WindowShortcuts(const WindowShortcuts&) = delete;
  WindowShortcuts& operator=(const WindowShortcuts&) = delete;

  void run(WindowCommand command);

 private:
  struct Key {
    guint keyval;
    unsigned modifiers;
    WindowCommand command;
    bool before_page;
  };
  static gboolean on_key_press_before_page(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);
  bool run_key(const GdkEventKey* event, bool before_page);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer self);

  void zoom(ZoomChange change);
  void print();

  GtkWindow* window_;
  WebKitWebView* view_;
  const WindowControls& controls_;
  FindBar& find_bar_;
  PageRecoveryAdapter& recovery_;
  std::vector<Key> keys_;
  GObjectPtr<WebKitPrintOperation> printing_;
  double scrolled_ = 0;  // smooth scrolling's share of a step not yet taken
  std::vector<SignalConnection> connections_;
};

}  // namespace veltrano::platform::gtk
