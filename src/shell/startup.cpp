#include "shell/startup.h"

#include <memory>

#include "menu/default_menu.h"
#include "shell/launch.h"
#include "shell/main_window.h"
#include "support/os_error.h"

namespace veltrano {

int run_shell(platform::Platform& platform, Effects effects, std::optional<NativeParts> native,
              const ContextBuilder& build, std::span<const std::string> arguments) {
  // Everything below writes through the limited writer; what it still owes
  // is written before this returns, while the caller's sink is sure to be
  // there.
  const auto lines = limit_error_lines(effects);
  struct FinishLines {
    support::LimitedLineWriter& lines;
    ~FinishLines() { lines.finish(); }
  } finish_lines{*lines};

  const LaunchOutcome launch = act_on_launch(arguments, effects);
  if (launch.end_status) return *launch.end_status;

  // The bridge's key comes first: without it no page could ever be answered.
  auto key = bridge::InvokeKey::generate();
  if (!key) {
    effects.write_error_line(std::string(diagnostic_prefix) + std::string(key_failure_message) + ": " +
                             key.error().message());
    return startup_failure_status;
  }

  // The context is built on a thread of its own with a generous stack and
  // joined at once; nothing else runs meanwhile.
  std::optional<std::expected<ApplicationContext, std::string>> built;
  if (int err = effects.run_on_thread(startup_thread_stack_bytes, [&] { built = build(); }); err != 0) {
    effects.write_error_line(std::string(thread_failure_message) + ": " + support::os_error_text(err));
    return startup_failure_status;
  }
  if (!built || !*built) {
    effects.write_error_line(std::string(diagnostic_prefix) + std::string(context_failure_message) + ": " +
                             (built ? built->error() : std::string("no result")));
    return startup_failure_status;
  }
  ApplicationContext launched = std::move(**built);
  // An address from the command line replaces the start address.
  if (launch.window_address && !launched.config.windows.empty()) {
    launched.config.windows.front().window.url = *launch.window_address;
  }
  const ApplicationContext context = std::move(launched);

  std::unique_ptr<ShellParts> parts;
  if (native) {
    auto made = ShellParts::create(context, effects, std::move(*key), std::move(*native));
    if (!made) {
      effects.write_error_line(std::string(diagnostic_prefix) + std::string(context_failure_message) + ": " +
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
    effects.write_error_line(std::string(run_failure_message) + ": " + menu.error().message);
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
        create_listed_windows(app, context);
        auto result = setup_main_window(app, context, effects, parts.get());
        if (!result) {
          // Fatal: nothing else is handled and the exit sequence does not run.
          effects.write_error_line(std::string(setup_failure_message) + std::string(setup_hook_failure_message) +
                                   result.error());
          effects.exit_now(setup_failure_status);
        }
        return result;
      },
      .address = launch.window_address,
      .on_open = [effects](const std::string& address) { return accept_handed_over_address(address, effects); },
  };

  auto status = platform.run(std::move(request));
  if (!status) {
    effects.write_error_line(std::string(run_failure_message) + ": " + status.error());
    return startup_failure_status;
  }
  return *status;
}

}  // namespace veltrano
