#include "support/worker_pool.h"

#include <system_error>
#include <utility>

namespace veltrano::support {

void run_guarded(Task& task) {
  try {
    task();
  } catch (...) {
    // Nothing to report to: see WorkerPool::post.
  }
}

WorkerPool::WorkerPool(std::size_t threads) {
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  try {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  } catch (...) {
    // The destructor does not run for a half-built pool: join what started.
    shutdown();
    throw;
  }
}

WorkerPool::~WorkerPool() { shutdown(); }

std::size_t WorkerPool::idle_count() const {
  std::lock_guard lock(mutex_);
  return sleeping_;
}

bool WorkerPool::claim_wake() {
  if (waking_ > 0 || sleeping_ == 0 || queue_.empty()) return false;
  ++waking_;
  return true;
}

bool WorkerPool::post(Task task) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    queue_.push_back(std::move(task));
    wake = claim_wake();
  }
  if (wake) wake_.notify_one();
  return true;
}

void WorkerPool::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  std::lock_guard joining(join_mutex_);
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    if (!queue_.empty()) {
      Task task = std::move(queue_.front());
      queue_.pop_front();
      const bool wake_next = claim_wake();
      lock.unlock();
      if (wake_next) wake_.notify_one();
      run_guarded(task);
      task = nullptr;  // what the task holds goes before the lock is taken again
      lock.lock();
      continue;
    }
    // Once stopping, the queue is drained before the worker leaves.
    if (stopping_) return;
    ++sleeping_;
    wake_.wait(lock);
    --sleeping_;
    // Whichever worker wakes counts against the wake-ups asked for; one that
    // woke by itself only makes an extra worker look at the queue.
    if (waking_ > 0) --waking_;
  }
}

void HandOffQueue::push(Task task) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    wake = !std::exchange(wake_asked_, true);
  }
  if (wake) wake_();
}

std::size_t HandOffQueue::drain() {
  std::vector<Task> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
    wake_asked_ = false;
  }
  for (Task& task : batch) {
    run_guarded(task);
    task = nullptr;
  }
  return batch.size();
}

bool run_detached(Task task) {
  try {
    std::thread([task = std::move(task)]() mutable { run_guarded(task); }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace veltrano::support
