#pragma once
// An in-memory platform for unit tests: no loop, no window, no display. It
// records what the shell asks of it and lets a test play the platform's part
// (the ready moment, navigations, page loads).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace veltrano::platform::testing {

class FakeWebView final : public WebView {
 public:
  explicit FakeWebView(std::string label = "main") : label_(std::move(label)) {}
  std::string_view label() const override { return label_; }
  std::expected<void, std::string> evaluate_script(std::string source) override;

  std::vector<std::string> evaluated;
  std::optional<std::string> fail_with;  // evaluation cannot be started

 private:
  std::string label_;
};

class FakeApplication final : public Application {
 public:
  std::expected<void, std::string> create_window(WindowRequest request) override;
  void exit(int code) override { exit_code = code; }

  std::vector<WindowRequest> windows;
  std::optional<std::string> fail_create_with;
  std::optional<int> exit_code;
};

class FakePlatform final : public Platform {
 public:
  // Unless `run_error` is set, run() reports the ready moment once (twice
  // when `ready_twice`), then ends with `exit_code`.
  std::expected<int, std::string> run(RunRequest request) override;

  FakeApplication app;
  std::optional<std::string> run_error;
  bool ready_twice = false;
  int exit_code = 0;

  // What run() saw.
  int runs = 0;
  std::string identifier;
  std::optional<std::string> address;
  // The running instance's handler of addresses from later launches.
  std::function<std::optional<std::string>(const std::string&)> on_open;
  MenuBar menu;
  std::vector<std::string> journal;  // "run", "ready", "setup ok" / "setup failed: …"
};

}  // namespace veltrano::platform::testing
