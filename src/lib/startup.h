#pragma once
// Start-up and run: assembles the application, builds the context on a
// thread with a large stack, and hands control to the platform's event loop.
#include <cstddef>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "lib/context.h"
#include "lib/services.h"
#include "lib/shell_parts.h"
#include "platform/shell.h"

namespace veltrano {

// Process-level effects of start-up, replaceable in tests.
struct ProcessSeam {
  std::function<void(std::string_view)> write_error_line;
  // Ends the process at once with `status`. Must not return in the product.
  std::function<void(int)> exit_now;
  // Runs `body` on a new thread with `stack_bytes` of stack and joins it.
  // Returns 0, or the error number when the thread cannot be created.
  std::function<int(std::size_t stack_bytes, std::function<void()> body)> run_on_thread;
};

ProcessSeam default_process_seam();

using ContextBuilder = std::function<std::expected<ApplicationContext, std::string>()>;
// Supplies the platform's notification centre and file manager. Without
// one, the shell runs without its page bridge (unit tests of start-up).
// Called once, after the context is built.
using NativePartsFactory = std::function<NativeParts()>;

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
// Start-up failures are reported through `process` and end with
// startup_failure_status; a failing set-up step ends the process at once.
// The lines the running shell writes through `services` are limited
// (with_limited_error_lines); those still owed are written before it returns.
// `arguments` are the command line's, without the program's name: an
// address to show and --forget-permissions are acted on (lib/launch.h), the
// rest ignored.
int run_shell(platform::Platform& platform, const ShellServices& services, const ProcessSeam& process,
              const ContextBuilder& build = [] { return build_context(); },
              const NativePartsFactory& native = {}, std::span<const std::string> arguments = {});

}  // namespace veltrano
