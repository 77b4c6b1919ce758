#include "support/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

namespace veltrano::support {
namespace {

using namespace std::chrono_literals;
constexpr auto patience = 10s;

// A gate tasks can wait at until the test opens it, without spinning.
class Gate {
 public:
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, patience, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

TEST(WorkerPool, RunsTasksOnAllItsThreadsAtOnce) {
  constexpr std::size_t threads = 4;
  WorkerPool pool(threads);
  EXPECT_EQ(pool.thread_count(), threads);

  // Every task waits until all of them are running: only possible when each
  // has a worker of its own.
  std::mutex mutex;
  std::condition_variable all_arrived;
  std::size_t arrived = 0;
  std::set<std::thread::id> workers;
  std::atomic<int> met{0};
  for (std::size_t i = 0; i < threads; ++i) {
    ASSERT_TRUE(pool.post([&] {
      std::unique_lock lock(mutex);
      workers.insert(std::this_thread::get_id());
      ++arrived;
      all_arrived.notify_all();
      if (all_arrived.wait_for(lock, patience, [&] { return arrived == threads; })) ++met;
    }));
  }
  pool.shutdown();
  EXPECT_EQ(met.load(), static_cast<int>(threads));
  EXPECT_EQ(workers.size(), threads);
  EXPECT_EQ(workers.count(std::this_thread::get_id()), 0u);
}

TEST(WorkerPool, ShutdownRunsEveryQueuedTaskThenRefusesNewOnes) {
  WorkerPool pool(1);
  Gate gate;
  std::atomic<int> queued_ran{0};
  ASSERT_TRUE(pool.post([&] { gate.wait(); }));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(pool.post([&] { ++queued_ran; }));

  std::thread stopper([&] { pool.shutdown(); });
  // Probe until the pool refuses work, so the gate opens only once shutdown
  // has begun with the ten tasks still queued behind the blocked one.
  std::atomic<int> probes_ran{0};
  int probes_accepted = 0;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (pool.post([&] { ++probes_ran; })) {
    ++probes_accepted;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::yield();
  }
  EXPECT_EQ(queued_ran.load(), 0);
  gate.open();
  stopper.join();

  EXPECT_EQ(queued_ran.load(), 10);
  EXPECT_EQ(probes_ran.load(), probes_accepted);
  bool late_ran = false;
  EXPECT_FALSE(pool.post([&] { late_ran = true; }));
  pool.shutdown();  // a second shutdown is harmless
  EXPECT_FALSE(late_ran);
}

TEST(WorkerPool, ATaskThatThrowsDoesNotCostTheWorker) {
  WorkerPool pool(1);
  std::promise<void> next_ran;
  ASSERT_TRUE(pool.post([] { throw std::runtime_error("task failed"); }));
  ASSERT_TRUE(pool.post([&] { next_ran.set_value(); }));
  EXPECT_EQ(next_ran.get_future().wait_for(patience), std::future_status::ready);
}

TEST(WorkerPool, AskedForNoThreadsStartsOne) {
  WorkerPool pool(0);
  EXPECT_EQ(pool.thread_count(), 1u);
  std::promise<void> ran;
  ASSERT_TRUE(pool.post([&] { ran.set_value(); }));
  EXPECT_EQ(ran.get_future().wait_for(patience), std::future_status::ready);
}

TEST(RunDetached, ABlockingWaitThereLeavesThePoolFree) {
  // A pool of one worker keeps serving while a detached task is blocked. The
  // detached task may outlive this test's frame, so it owns what it touches.
  WorkerPool pool(1);
  auto gate = std::make_shared<Gate>();
  auto waiter = std::make_shared<std::promise<std::thread::id>>();
  auto waiter_id = waiter->get_future();
  ASSERT_TRUE(run_detached([gate, waiter] {
    gate->wait();
    waiter->set_value(std::this_thread::get_id());
  }));
  std::promise<void> command_ran;
  ASSERT_TRUE(pool.post([&] { command_ran.set_value(); }));
  EXPECT_EQ(command_ran.get_future().wait_for(patience), std::future_status::ready);
  EXPECT_EQ(waiter_id.wait_for(0s), std::future_status::timeout);

  gate->open();
  ASSERT_EQ(waiter_id.wait_for(patience), std::future_status::ready);
  EXPECT_NE(waiter_id.get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace veltrano::support
