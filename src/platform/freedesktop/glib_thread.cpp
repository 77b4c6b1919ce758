#include "platform/freedesktop/glib_thread.h"

#include <utility>

namespace veltrano::platform::freedesktop {

GlibThread::GlibThread() : context_(g_main_context_new()), loop_(g_main_loop_new(context_.get(), FALSE)) {
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_.get());
    g_main_loop_run(loop_.get());
    g_main_context_pop_thread_default(context_.get());
  });
}

GlibThread::~GlibThread() {
  if (thread_.joinable()) {
    post([this] { quit(); });
    thread_.join();
  }
}

void GlibThread::post(std::move_only_function<void()> task) {
  // An idle source attached to the context itself: g_main_context_invoke
  // would run the task on the calling thread whenever it could take the
  // context, which is not what is wanted.
  GSourcePtr source(g_idle_source_new());
  g_source_set_callback(
      source.get(),
      [](gpointer data) -> gboolean {
        (*static_cast<std::move_only_function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      std::make_unique<std::move_only_function<void()>>(std::move(task)).release(),
      delete_user_data<std::move_only_function<void()>>);
  g_source_attach(source.get(), context_.get());
}

}  // namespace veltrano::platform::freedesktop
