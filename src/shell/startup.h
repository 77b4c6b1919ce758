#pragma once
// Start-up and run, as one story: the bridge's key, the context built on a
// thread with a large stack, the parts that serve the page, the menu bar,
// and then the platform's event loop, whose set-up step makes the window.
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/shell.h"
#include "shell/context.h"
#include "shell/effects.h"
#include "shell/shell_parts.h"

namespace veltrano {

// Builds the application context; the page driver and the tests change it
// on the way.
using ContextBuilder = std::function<std::expected<ApplicationContext, std::string>()>;

inline constexpr std::size_t startup_thread_stack_bytes = 8 * 1024 * 1024;
inline constexpr int startup_failure_status = 101;
inline constexpr int setup_failure_status = 1;

inline constexpr std::string_view thread_failure_message = "unable to create thread with 8MiB stack";
inline constexpr std::string_view context_failure_message =
    "creating the generated application context failed during creation";
inline constexpr std::string_view key_failure_message = "cannot make the invoke key of the page bridge";
inline constexpr std::string_view run_failure_message = "error while running Veltrano desktop shell";
inline constexpr std::string_view setup_failure_message = "Failed to setup app: ";
inline constexpr std::string_view setup_hook_failure_message = "error encountered during setup hook: ";

// Runs the shell on `platform` and returns the exit status of a normal end.
// With `native` the main window gets the page bridge, notifications and
// downloads; without it (the start-up tests) only its hooks. Start-up
// failures are written through `effects` and end with
// startup_failure_status; a failing set-up step ends the process at once.
// The lines the running shell writes are limited (limit_error_lines); those
// still owed are written before it returns. `arguments` are the command
// line's, without the program's name: an address to show and
// --forget-permissions are acted on (shell/launch.h), the rest ignored.
int run_shell(platform::Platform& platform, Effects effects, std::optional<NativeParts> native,
              const ContextBuilder& build = [] { return build_context(); },
              std::span<const std::string> arguments = {});

}  // namespace veltrano
