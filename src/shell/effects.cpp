/*
 * Supplies the functions behind Effects: line output, opening addresses, ending the process and
 * running work on a thread of a chosen stack size. limit_error_lines then wraps the line writer of
 * an existing Effects in place. It has to run before the Effects value is copied, since a copy
 * made earlier keeps the unlimited writer.
 */
#include "shell/effects.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "opener/open_url.h"

namespace veltrano {
namespace {

void write_standard_error_line(std::string_view line) {
  std::string text(line);
  text += '\n';
  // The line and its line feed go out in one call, so lines from different threads do not mix
  // within the stream.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

int run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> body) {
  pthread_attr_t attr;
  if (int err = pthread_attr_init(&attr); err != 0) return err;
  int err = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  if (err == 0) {
    err = pthread_create(
        &thread, &attr,
        [](void* arg) -> void* {
          pthread_setname_np(pthread_self(), "veltrano-start");
          (*static_cast<std::function<void()>*>(arg))();
          return nullptr;
        },
        &body);
  }
  pthread_attr_destroy(&attr);
  if (err != 0) return err;
  // The new thread works on this call's own `body` through a pointer, so the call must not return
  // before the thread has ended.
  pthread_join(thread, nullptr);
  return 0;
}

}  // namespace

Effects system_effects() {
  return Effects{
      .write_error_line = write_standard_error_line,
      .open_address = [](std::string_view address) -> std::expected<void, std::string> {
        if (auto opened = opener::open_url(address); !opened) return std::unexpected(opened.error().message());
        return {};
      },
      .exit_now =
          [](int status) {
            // _exit does not flush stdio buffers, so pending output of every stream is written
            // first.
            std::fflush(nullptr);
            _exit(status);
          },
      .run_on_thread = run_on_thread_with_stack,
  };
}

std::shared_ptr<support::LimitedLineWriter> limit_error_lines(Effects& effects) {
  auto lines = std::make_shared<support::LimitedLineWriter>(
      effects.write_error_line ? std::move(effects.write_error_line) : write_standard_error_line,
      support::LineLimiter(usual_error_lines, {}, error_line_budget));
  // The lambda shares ownership, so the limiter lives as long as any copy of the effects, and
  // copies made from now on share one set of counts.
  effects.write_error_line = [lines](std::string_view line) { lines->write(line); };
  return lines;
}

}  // namespace veltrano
