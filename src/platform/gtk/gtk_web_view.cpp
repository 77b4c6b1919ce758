#include "platform/gtk/gtk_web_view.h"

#include <memory>
#include <string_view>

#include "platform/freedesktop/glib_ptr.h"
#include "support/worker_pool.h"

namespace veltrano::platform::gtk {

GtkWebView::GtkWebView(WebKitWebView* view, std::string label)
    : view_(view), label_(std::move(label)), main_thread_(std::this_thread::get_id()) {}

namespace {

// Every task handed to the main loop from another thread waits in one queue,
// drained in one go by one idle callback per batch: a burst of answers costs
// the main loop one wake-up instead of one source each. Never destroyed:
// tasks still queued when the program ends are dropped unrun, as a source
// left on the default context would be, and nothing they own is released
// after the toolkit has gone.
support::HandOffQueue& main_loop_queue() {
  static auto* queue = new support::HandOffQueue([] {
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer) -> gboolean {
          main_loop_queue().drain();
          return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
  });
  return *queue;
}

}  // namespace

void run_on_main_loop(MainLoopTask task) {
  // On the main thread there is nothing to wait for.
  if (g_main_context_is_owner(g_main_context_default())) return task();
  main_loop_queue().push(std::move(task));
}

namespace {

// Nobody reads what an evaluated script leaves behind, but WebKitGTK sends
// any value it can copy back to this process and builds a JavaScript value
// of it here, which starts a JavaScript engine in the window's process the
// first time (about 3 MiB that stay). A function is a value it does not copy,
// so a script that ends on one costs this process nothing. The line break
// ends a trailing line comment; the semicolon, an unfinished statement.
constexpr std::string_view nothing_comes_back = "\n;(function () {});";

void evaluate(WebKitWebView* view, std::string& source) {
  source += nothing_comes_back;
  webkit_web_view_evaluate_javascript(view, source.data(), static_cast<gssize>(source.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace

std::expected<void, std::string> GtkWebView::evaluate_script(std::string source) {
  if (std::this_thread::get_id() != main_thread_) {
    // Only the main thread may look at the view; by the time it runs the
    // task, this handle or the view may be gone, and then nothing happens.
    run_on_main_loop([weak = weak_from_this(), text = std::move(source)]() mutable {
      if (auto self = weak.lock(); self && self->view_) evaluate(self->view_.get(), text);
    });
    return {};
  }
  if (!view_) return std::unexpected("the web view is gone");
  evaluate(view_.get(), source);
  return {};
}

}  // namespace veltrano::platform::gtk
