#pragma once
// One thread per task, for tasks that spend their time waiting (a
// notification's delivery wait): they must neither occupy the command
// workers nor queue behind one another. Unlike a detached thread, every
// thread is joined before the owner goes away, so no task outlives what it
// refers to.
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace veltrano::notifications {

class DeliveryThreads {
 public:
  DeliveryThreads() = default;
  // Waits for every task still running.
  ~DeliveryThreads();
  DeliveryThreads(const DeliveryThreads&) = delete;
  DeliveryThreads& operator=(const DeliveryThreads&) = delete;

  // Runs `task` on a new thread. False when no thread could be started; the
  // task is then dropped unrun.
  bool start(std::function<void()> task);

 private:
  void join_finished(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable all_finished_;
  std::list<std::thread> running_;
  std::list<std::thread> finished_;  // ended, not yet joined
};

}  // namespace veltrano::notifications
