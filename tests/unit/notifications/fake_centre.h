#pragma once
// A notification centre in memory: records what is posted and removed, and
// confirms deliveries at once or when the test says so.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/notification_center.h"

namespace veltrano::notifications::testing {

class FakeCentre final : public NotificationCenter {
 public:
  enum class Answer { confirm_at_once, wait_for_test, fail };

  explicit FakeCentre(Answer answer) : answer_(answer) {}

  void set_delegate(DeliveryDelegate* delegate) override {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
  }

  void deliver(PostedNotification notification) override {
    if (answer_ == Answer::fail) throw std::runtime_error("centre unavailable");
    {
      std::lock_guard lock(mutex_);
      posted_.push_back(notification);
    }
    changed_.notify_all();
    if (answer_ == Answer::confirm_at_once) confirm(notification.identifier);
  }

  void remove_delivered(const support::Uuid& identifier) override {
    std::lock_guard lock(mutex_);
    removed_.push_back(identifier);
  }

  // Sends the delegate the delivery confirmation for `identifier`.
  void confirm(const support::Uuid& identifier) {
    std::lock_guard lock(mutex_);
    if (delegate_ != nullptr) delegate_->delivered(identifier);
  }

  // Blocks until `count` notifications have been posted (or a minute has
  // passed, which fails the calling test through the short answer).
  std::vector<PostedNotification> wait_for_posted(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::minutes(1), [&] { return posted_.size() >= count; });
    return posted_;
  }

  std::vector<PostedNotification> posted() const {
    std::lock_guard lock(mutex_);
    return posted_;
  }

  std::vector<support::Uuid> removed() const {
    std::lock_guard lock(mutex_);
    return removed_;
  }

 private:
  const Answer answer_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  DeliveryDelegate* delegate_ = nullptr;
  std::vector<PostedNotification> posted_;
  std::vector<support::Uuid> removed_;
};

}  // namespace veltrano::notifications::testing
