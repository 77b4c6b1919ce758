#include "lib/startup.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "lib/launch.h"
#include "lib/main_window.h"
#include "lib/shell_services.h"
#include "menu/default_menu.h"
#include "support/os_error.h"

namespace veltrano {
namespace {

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
  pthread_join(thread, nullptr);
  return 0;
}

}  // namespace

ProcessSeam default_process_seam() {
  return ProcessSeam{
      .write_error_line = write_standard_error_line,
      .exit_now =
          [](int status) {
            std::fflush(nullptr);
            _exit(status);
          },
      .run_on_thread = run_on_thread_with_stack,
  };
}

int run_shell(platform::Platform& platform, const ShellServices& unlimited, const ProcessSeam& process,
              const ContextBuilder& build, const NativePartsFactory& native,
              std::span<const std::string> arguments) {
  // Everything below writes through the limited writer; what it still owes
  // is written before this returns, while the caller's sink is sure to be
  // there.
  const LimitedServices limited = with_limited_error_lines(unlimited);
  const ShellServices& services = limited.services;
  struct FinishLines {
    support::LimitedLineWriter& lines;
    ~FinishLines() { lines.finish(); }
  } finish_lines{*limited.lines};

  const LaunchOutcome launch = act_on_launch(arguments, services);
  if (launch.end_status) return *launch.end_status;

  // The bridge's key comes first: without it no page could ever be answered.
  auto key = bridge::InvokeKey::generate();
  if (!key) {
    process.write_error_line(std::string(diagnostic_prefix) + std::string(key_failure_message) + ": " +
                             key.error().message());
    return startup_failure_status;
  }

  // The context is built on a thread of its own with a generous stack and
  // joined at once; nothing else runs meanwhile.
  std::optional<std::expected<ApplicationContext, std::string>> built;
  if (int err = process.run_on_thread(startup_thread_stack_bytes, [&] { built = build(); }); err != 0) {
    process.write_error_line(std::string(thread_failure_message) + ": " + support::os_error_text(err));
    return startup_failure_status;
  }
  if (!built || !*built) {
    process.write_error_line(std::string(diagnostic_prefix) + std::string(context_failure_message) + ": " +
                             (built ? built->error() : std::string("no result")));
    return startup_failure_status;
  }
  ApplicationContext launched = std::move(**built);
  // An address from the command line replaces the start address.
  if (launch.window_address && !launched.config.windows.empty()) {
    launched.config.windows.front().url = *launch.window_address;
  }
  const ApplicationContext context = std::move(launched);

  std::unique_ptr<ShellParts> parts;
  if (native) {
    auto made = ShellParts::create(context, services, std::move(*key), native());
    if (!made) {
      process.write_error_line(std::string(diagnostic_prefix) + std::string(context_failure_message) + ": " +
                               made.error());
      return startup_failure_status;
    }
    parts = std::move(*made);
  }

  // The menu bar is built before the loop starts; its names are the
  // product's, which is also the application's display name.
  auto menu = menu::build_default_menu({.name = context.package.name, .version = context.package.version},
                                       context.package.name);
  if (!menu) {
    process.write_error_line(std::string(run_failure_message) + ": " + menu.error().message);
    return startup_failure_status;
  }

  bool setup_ran = false;
  platform::RunRequest request{
      .identifier = context.config.identifier,
      .application_name = context.package.name,
      .data_directory_name = std::string(config::data_directory_name),
      .menu = std::move(*menu),
      .setup = [&](platform::Application& app) -> std::expected<void, std::string> {
        // The platform reports the ready moment once; guard anyway, so that
        // the main window can never be created twice.
        if (setup_ran) return {};
        setup_ran = true;
        // Window entries marked for creation are made before the set-up
        // step, which then finds their labels taken.
        for (const auto& entry : context.config.windows) {
          if (entry.create) (void)app.create_window(platform::WindowRequest{.window = window_options(entry)});
        }
        auto result = setup_main_window(app, context, services, parts ? parts->web_view_extras() : WebViewExtras{});
        if (!result) {
          // Fatal: nothing else is handled and the exit sequence does not run.
          process.write_error_line(std::string(setup_failure_message) + std::string(setup_hook_failure_message) +
                                   result.error());
          process.exit_now(setup_failure_status);
        }
        return result;
      },
      // Every application event is left to the platform's standard handling.
      .on_event = [](platform::AppEvent) {},
      .address = launch.window_address,
      .on_open = [services](const std::string& address) { return accept_handed_over_address(address, services); },
  };

  auto status = platform.run(std::move(request));
  if (!status) {
    process.write_error_line(std::string(run_failure_message) + ": " + status.error());
    return startup_failure_status;
  }
  return *status;
}

}  // namespace veltrano
