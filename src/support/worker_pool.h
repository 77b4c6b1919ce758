#pragma once
// Handing work between threads: a fixed set of threads that run posted
// tasks in posting order, and a queue that hands tasks to one consuming
// thread (the main loop) in batches.
//
// Command tasks go to one pool. Work that blocks for a long time (waiting for
// a notification's delivery) must not go there: a handful of such waits would
// hold every worker and stall all commands behind them. Give it its own pool,
// or start it with run_detached.
//
// Waking a sleeping thread is the dearest part of a hand-over, so both wake
// as few threads as keep the work moving: the pool wakes a worker only when
// none is already on its way to the queue, and the hand-off queue asks its
// consumer for one wake-up per batch, not one per task.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace veltrano::support {

using Task = std::move_only_function<void()>;

// Runs `task`, and drops whatever it throws: every task here reports its
// own outcome (a command answers through its responder), so there is
// nobody to hand an exception to.
void run_guarded(Task& task);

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
  bool post(Task task);

  // Stops taking tasks, lets the workers finish every task already queued, and
  // joins them. Tasks are run rather than dropped because each command task
  // owes its caller exactly one answer. Idempotent. Must not be called from a
  // task of this pool, which would wait for itself.
  void shutdown();

  std::size_t thread_count() const { return threads_.size(); }
  // How many workers are asleep, waiting for work, at this moment.
  std::size_t idle_count() const;

 private:
  void work();
  // Under the lock: whether to wake a sleeping worker for the queued work,
  // counting it as on its way if so.
  bool claim_wake();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  std::size_t sleeping_ = 0;  // workers waiting on `wake_`
  // Workers woken for the queue that have not looked at it yet. While one
  // is on its way, a new task needs no wake-up of its own: the worker that
  // takes a task wakes the next sleeper if work is still waiting, so a
  // burst spreads over the pool without a wake-up per task, and a task
  // never waits behind a long one while a worker sleeps.
  std::size_t waking_ = 0;
  bool stopping_ = false;
  std::mutex join_mutex_;  // two concurrent shutdowns must not join one thread twice
  std::vector<std::thread> threads_;
};

// Hands tasks from any thread to one consumer, which runs them in the order
// they were pushed. The first task into an empty queue calls `wake`, which
// must see to it that the consumer calls drain() once; tasks pushed before
// then ride along with no wake-up of their own.
class HandOffQueue {
 public:
  explicit HandOffQueue(std::function<void()> wake) : wake_(std::move(wake)) {}
  HandOffQueue(const HandOffQueue&) = delete;
  HandOffQueue& operator=(const HandOffQueue&) = delete;
  // Tasks never drained are dropped unrun.
  ~HandOffQueue() = default;

  void push(Task task);

  // On the consumer: runs the tasks queued so far, in order, and returns how
  // many. Tasks pushed meanwhile wait for the next wake-up, so a busy
  // producer cannot hold the consumer here. A task that throws loses only
  // its own exception, as in WorkerPool.
  std::size_t drain();

 private:
  std::function<void()> wake_;
  std::mutex mutex_;
  std::vector<Task> queue_;
  bool wake_asked_ = false;  // a drain() is due
};

// Runs `task` on a new thread of its own that nobody joins: for one blocking
// wait that must not occupy a pool worker. False when no thread could be
// started; the task is then not run.
bool run_detached(Task task);

}  // namespace veltrano::support
