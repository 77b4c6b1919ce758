#pragma once
// A fixed set of threads that run posted tasks in posting order.
//
// Command tasks go to one pool. Work that blocks for a long time (waiting for
// a notification's delivery) must not go there: a handful of such waits would
// hold every worker and stall all commands behind them. Give it its own pool,
// or start it with run_detached.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace veltrano::support {

class WorkerPool {
 public:
  // Starts `threads` workers (at least one).
  explicit WorkerPool(std::size_t threads);
  // Shuts down (see shutdown).
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `task` for a worker. False, and the task is dropped unrun, once
  // shutdown has begun. A task that throws loses only its own exception: a
  // task is expected to report its outcome itself (a command answers through
  // its responder), and the worker goes on with the next one.
  bool post(std::function<void()> task);

  // Stops taking tasks, lets the workers finish every task already queued, and
  // joins them. Tasks are run rather than dropped because each command task
  // owes its caller exactly one answer. Idempotent. Must not be called from a
  // task of this pool, which would wait for itself.
  void shutdown();

  std::size_t thread_count() const { return threads_.size(); }

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::mutex join_mutex_;  // two concurrent shutdowns must not join one thread twice
  std::vector<std::thread> threads_;
};

// Runs `task` on a new thread of its own that nobody joins: for one blocking
// wait that must not occupy a pool worker. False when no thread could be
// started; the task is then not run.
bool run_detached(std::function<void()> task);

}  // namespace veltrano::support
