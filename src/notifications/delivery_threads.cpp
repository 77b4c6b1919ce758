#include "notifications/delivery_threads.h"

#include <system_error>

namespace veltrano::notifications {

DeliveryThreads::~DeliveryThreads() {
  std::unique_lock lock(mutex_);
  all_finished_.wait(lock, [this] { return running_.empty(); });
  join_finished(lock);
}

bool DeliveryThreads::start(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  join_finished(lock);
  const auto slot = running_.emplace(running_.end());
  try {
    // The thread moves its own handle to finished_ when its task is done; it
    // needs the mutex for that, so it cannot get there before the handle has
    // been stored in its slot below.
    *slot = std::thread([this, slot, task = std::move(task)] {
      try {
        task();
      } catch (...) {
        // A delivery reports nothing to anyone; its failure ends only itself.
      }
      std::lock_guard done(mutex_);
      finished_.splice(finished_.end(), running_, slot);
      all_finished_.notify_all();
    });
  } catch (const std::system_error&) {
    running_.erase(slot);
    return false;
  }
  return true;
}

void DeliveryThreads::join_finished(std::unique_lock<std::mutex>& lock) {
  std::list<std::thread> ended;
  ended.swap(finished_);
  lock.unlock();
  for (std::thread& thread : ended) thread.join();
  lock.lock();
}

}  // namespace veltrano::notifications
