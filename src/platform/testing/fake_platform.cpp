/*
 * Plays a desktop platform in memory: run() calls the set-up step synchronously on the caller's
 * thread, and what the shell asks for stays in public members for a test to inspect.
 */
#include "platform/testing/fake_platform.h"

#include <algorithm>

namespace veltrano::platform::testing {

std::expected<void, std::string> FakeWebView::evaluate_script(std::string source) {
  if (fail_with) return std::unexpected(*fail_with);
  evaluated.push_back(std::move(source));
  return {};
}

std::expected<void, std::string> FakeApplication::create_window(WindowRequest request) {
  if (fail_create_with) return std::unexpected(*fail_create_with);
  const bool taken = std::any_of(windows.begin(), windows.end(),
                                 [&](const WindowRequest& w) { return w.window.label == request.window.label; });
  if (taken) return std::unexpected("a window with label `" + request.window.label + "` already exists");
  windows.push_back(std::move(request));
  return {};
}

std::expected<int, std::string> FakePlatform::run(RunRequest request) {
  ++runs;
  journal.push_back("run");
  // The run is already counted and journaled here, but a failed start leaves menu, identifier,
  // address and on_open as they were.
  if (run_error) return std::unexpected(*run_error);
  menu = std::move(request.menu);
  identifier = std::move(request.identifier);
  address = request.address;
  on_open = request.on_open;
  for (int i = 0; i < (ready_twice ? 2 : 1); ++i) {
    journal.push_back("ready");
    auto result = request.setup(app);
    journal.push_back(result ? "setup ok" : "setup failed: " + result.error());
    if (!result) return 1;
  }
  // An exit() during set-up overrides the configured exit_code, even with code 0.
  return app.exit_code.value_or(exit_code);
}

}  // namespace veltrano::platform::testing
