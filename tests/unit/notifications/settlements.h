#pragma once
// Records how pending deliveries were settled, in the order they were, and
// lets a test wait for them.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "notifications/pending_deliveries.h"

namespace veltrano::notifications::testing {

class Settlements {
 public:
  struct Record {
    support::Uuid id;
    Settlement how;
    PendingDeliveries::Clock::time_point at{};  // when it was settled
    // Compared without the moment, which no test can know.
    friend bool operator==(const Record& a, const Record& b) { return a.id == b.id && a.how == b.how; }
  };

  PendingDeliveries::Settled observer() {
    return [this](const support::Uuid& id, Settlement how) {
      {
        std::lock_guard lock(mutex_);
        records_.push_back({id, how, PendingDeliveries::Clock::now()});
      }
      changed_.notify_all();
    };
  }

  // Every settlement so far, once there are at least `count` (or after ten
  // seconds, which fails the calling test through the short answer).
  std::vector<Record> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return records_.size() >= count; });
    return records_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Record> records_;
};

}  // namespace veltrano::notifications::testing
