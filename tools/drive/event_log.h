#pragma once
// The driver's output: one JSON object per line on standard output, written
// as things happen, from any thread.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <mutex>
#include <string>

namespace veltrano::tools {

class EventLog {
 public:
  void write(const nlohmann::json& event) {
    const std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
};

}  // namespace veltrano::tools
