#pragma once
// A test stand-in for a desktop service (the notification server, the fake
// desktop) on a private bus: it prints one JSON object a line, says
// {"event":"ready"} once it owns its names, and may take commands on its
// standard input.
#include <signal.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/support/driver.h"
#include "e2e/support/process.h"

namespace veltrano::e2e {

class ServiceProcess {
 public:
  // `tool` below the build directory, e.g. "tools/fake-desktop/veltrano-fake-desktop".
  ServiceProcess(const std::string& tool, const std::string& bus_address, std::vector<std::string> flags)
      : process_(arguments(tool, bus_address, std::move(flags)), {}, true) {}

  bool ready() { return !wait_for([](const nlohmann::json& line) { return line.value("event", "") == "ready"; }).is_null(); }

  // The next line that satisfies `match`; null when none comes in time.
  nlohmann::json wait_for(const std::function<bool(const nlohmann::json&)>& match,
                          std::chrono::seconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return nullptr;
      const auto line = process_.read_line(left);
      if (!line) return nullptr;
      auto parsed = nlohmann::json::parse(*line, nullptr, false);
      if (parsed.is_object()) {
        seen_.push_back(parsed);
        if (match(parsed)) return parsed;
      }
    }
  }

  void send(const std::string& command) { process_.write(command + "\n"); }

  // Stops it and returns every line it printed.
  std::vector<nlohmann::json> stop() {
    process_.signal(SIGTERM);
    while (!wait_for([](const nlohmann::json&) { return false; }, std::chrono::seconds(10)).is_null()) {
    }
    process_.wait();
    return seen_;
  }

  static std::function<bool(const nlohmann::json&)> method(const std::string& name) {
    return [name](const nlohmann::json& line) { return line.value("method", "") == name; };
  }

 private:
  static std::vector<std::string> arguments(const std::string& tool, const std::string& address,
                                            std::vector<std::string> flags) {
    std::vector<std::string> argv{build_path(tool).string(), "--address=" + address};
    argv.insert(argv.end(), flags.begin(), flags.end());
    return argv;
  }

  Process process_;
  std::vector<nlohmann::json> seen_;
};

}  // namespace veltrano::e2e
