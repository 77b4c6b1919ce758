#pragma once
// One top-level window holding one web view, made from a window request.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/freedesktop/glib_ptr.h"
#include "platform/gtk/gtk_close_guard.h"
#include "platform/gtk/gtk_find_bar.h"
#include "platform/gtk/gtk_page_recovery.h"
#include "platform/gtk/gtk_permissions.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/gtk_shortcuts.h"
#include "platform/gtk/gtk_web_view.h"
#include "platform/gtk/gtk_window_memory.h"
#include "platform/shell.h"

namespace veltrano::platform::gtk {

class GtkWindowHost {
 public:
  // `on_destroyed` runs once the toplevel is gone.
  GtkWindowHost(GtkApplication* app, WebKitWebContext* context, WindowRequest request, const GtkOptions& options,
                std::function<void(GtkWindowHost&)> on_destroyed);
  ~GtkWindowHost();
  GtkWindowHost(const GtkWindowHost&) = delete;
  GtkWindowHost& operator=(const GtkWindowHost&) = delete;

  const std::string& label() const { return request_.window.label; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }
  const std::shared_ptr<GtkWebView>& handle() const { return handle_; }
  const WindowRequest& request() const { return request_; }

  // Starts the first load, restores the window's remembered state meanwhile
  // and shows the window.
  void load();
  // Loads `address` in place of the page, as a navigation the page did not
  // start (the navigation hook is asked as for any other).
  void load_address(const std::string& address);

 private:
  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static void load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static void destroyed(GtkWidget*, gpointer self);

  WindowRequest request_;
  const GtkOptions& options_;
  std::function<void(GtkWindowHost&)> on_destroyed_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::shared_ptr<GtkWebView> handle_;
  std::vector<SignalConnection> connections_;  // every handler on the window and the view
  std::unique_ptr<PageRecoveryAdapter> recovery_;
  std::unique_ptr<WindowMemoryAdapter> memory_;  // before the guard: it sees a close first
  std::unique_ptr<CloseGuard> close_guard_;
  std::unique_ptr<PermissionBar> permissions_;
  std::unique_ptr<FindBar> find_bar_;
  std::unique_ptr<WindowShortcuts> shortcuts_;
};

}  // namespace veltrano::platform::gtk
