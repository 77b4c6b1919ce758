#pragma once
// Closing a window asks its page first, so a page that guards unsaved work
// with a beforeunload handler gets the user's answer before anything goes.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <string_view>
#include <vector>

#include "platform/freedesktop/glib_ptr.h"

namespace veltrano::platform::gtk {

// The question a page's beforeunload guard raises; {name} is the
// application's name.
inline constexpr std::string_view leave_question = "Leave {name}?";
inline constexpr std::string_view leave_detail = "Changes you made may not be saved.";
inline constexpr std::string_view stay_button = "_Stay";
inline constexpr std::string_view leave_button = "_Leave";

// How long a page may take to answer a close before the window goes anyway:
// a page stuck in its handler must not keep the window open. A page whose
// web process still answers WebKit is only slow (a busy machine), and gets
// until the longer limit, so what was typed is not lost to a slow answer.
inline constexpr std::chrono::milliseconds close_answer_deadline{2000};
inline constexpr std::chrono::milliseconds slow_page_limit{10000};

// Holds back every close of `window` (its close button, Close Window, Quit)
// until the page of `view` agrees or the deadline passes, then destroys it.
class CloseGuard {
 public:
  CloseGuard(GtkWindow* window, WebKitWebView* view);
  ~CloseGuard();
  CloseGuard(const CloseGuard&) = delete;
  CloseGuard& operator=(const CloseGuard&) = delete;

 private:
  enum class State { open, asking_page, closing };

  static gboolean delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static void page_agreed(WebKitWebView*, gpointer self);
  static gboolean script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);

  void ask_user(WebKitScriptDialog* dialog);
  void answered(bool leave);
  void start_deadline();
  void stop_deadline();
  void close_soon();

  GtkWindow* window_;
  WebKitWebView* view_;
  State state_ = State::open;
  guint deadline_ = 0;
  std::chrono::milliseconds waited_{0};  // since the page was asked
  guint close_idle_ = 0;
  GtkWidget* question_ = nullptr;  // the open question, destroyed with the window
  std::vector<SignalConnection> connections_;
};

}  // namespace veltrano::platform::gtk
