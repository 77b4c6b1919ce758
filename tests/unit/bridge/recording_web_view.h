#pragma once
// A web view that records evaluated scripts from any thread.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/web_view.h"

namespace veltrano::bridge::testing {

class RecordingWebView final : public platform::WebView {
 public:
  explicit RecordingWebView(std::string label = "main") : label_(std::move(label)) {}
  std::string_view label() const override { return label_; }
  std::expected<void, std::string> evaluate_script(std::string source) override {
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(source));
    evaluated_.notify_all();
    return {};
  }
  // The scripts once at least `count` have arrived (or what there is after
  // a generous deadline, so a missing script fails the test, not the run).
  std::vector<std::string> wait_for(std::size_t count) const {
    std::unique_lock lock(mutex_);
    evaluated_.wait_for(lock, std::chrono::seconds(10), [&] { return scripts_.size() >= count; });
    return scripts_;
  }
  std::vector<std::string> scripts() const {
    std::lock_guard lock(mutex_);
    return scripts_;
  }

 private:
  std::string label_;
  mutable std::mutex mutex_;
  mutable std::condition_variable evaluated_;
  std::vector<std::string> scripts_;
};

}  // namespace veltrano::bridge::testing
