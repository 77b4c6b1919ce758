#pragma once
// The neutral WebView handle over one WebKitGTK view. The handle outlives
// the view safely: once the view is gone every call fails.
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/freedesktop/glib_ptr.h"
#include "platform/shell.h"

namespace veltrano::platform::gtk {

class GtkWebView final : public WebView, public std::enable_shared_from_this<GtkWebView> {
 public:
  GtkWebView(WebKitWebView* view, std::string label);
  std::string_view label() const override { return label_; }
  std::expected<void, std::string> evaluate_script(std::string source) override;

  // Main thread only. Null once the view has been destroyed.
  WebKitWebView* view() const { return view_.get(); }

 private:
  WeakRef<WebKitWebView> view_;  // main thread only
  std::string label_;
  std::thread::id main_thread_;
};

// Runs `task` on the main loop; callable from any thread. The task itself
// may be destroyed on the calling thread, so whatever it must release on the
// main thread it releases in its body.
using MainLoopTask = std::move_only_function<void()>;
void run_on_main_loop(MainLoopTask task);

}  // namespace veltrano::platform::gtk
