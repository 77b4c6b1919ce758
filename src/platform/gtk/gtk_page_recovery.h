#pragma once
// The main frame's failures on WebKitGTK. load-failed,
// load-failed-with-tls-errors and web-process-terminated become neutral
// values for the window's hooks, and their answers are carried out: the
// shell's page shown as alternate HTML at an address of its own scheme,
// retries on a timer and as soon as GLib's network monitor reports the
// network back.
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/freedesktop/glib_ptr.h"
#include "platform/shell.h"

namespace veltrano::platform::gtk {

// The shell's page is shown at this address. Nothing is ever fetched from
// it (the page arrives as alternate HTML), the window's scripts are kept
// from it by a block list, and every navigation to its scheme is refused.
inline constexpr const char* shell_page_address = "shell-page://page/";
bool is_shell_page(std::string_view uri);
// For webkit_user_script_new's block list: every address of that scheme.
const gchar* const* shell_page_patterns();

// A one-shot main-loop timeout, removed when it is stopped or destroyed.
class Timeout {
 public:
  Timeout() = default;
  ~Timeout() { stop(); }
  Timeout(const Timeout&) = delete;
  Timeout& operator=(const Timeout&) = delete;
  void start(std::chrono::milliseconds after, std::function<void()> fire);
  void stop();

 private:
  guint id_ = 0;
  std::function<void()> fire_;
};

class PageRecoveryAdapter {
 public:
  // `request` and `view` outlive the adapter.
  PageRecoveryAdapter(WebKitWebView* view, const WindowRequest& request);
  PageRecoveryAdapter(const PageRecoveryAdapter&) = delete;
  PageRecoveryAdapter& operator=(const PageRecoveryAdapter&) = delete;

  // True from a failure of the main frame's load until the next load
  // starts: the "finished" that follows a failure is no page load.
  bool load_failed() const { return failed_; }

  // While the shell's page is on screen, does what its button does and
  // answers true; otherwise false, and the caller reloads the page.
  bool retry_shown_page();

 private:
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  static gboolean on_tls_errors(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags errors,
                                gpointer self);
  static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);

  gboolean failed(LoadFailure failure, bool after_commit);
  void apply(FailureAnswer answer);
  void retry();

  WeakRef<WebKitWebView> view_;
  const WindowRequest& request_;
  std::optional<ShellPage> shown_;  // the shell's page on screen, until a page commits
  bool page_committed_ = false;      // a page of the application has been on screen
  bool page_before_load_ = false;    // one was on screen when the current load started
  std::string requested_;            // what the current load was asked for, before redirects
  bool failed_ = false;
  bool retrying_ = false;  // a retry's load is under way
  // The shell's page is loading; its pause starts once it is on screen.
  bool page_loading_ = false;
  Timeout retry_timer_;
  std::vector<SignalConnection> connections_;
};

}  // namespace veltrano::platform::gtk
