#include "support/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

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
  bool wait(std::chrono::seconds limit = patience) {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, limit, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Waits until all workers of `pool` but `busy` sleep, waiting for work.
void wait_until_all_idle_but(const WorkerPool& pool, std::size_t busy) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (pool.idle_count() + busy < pool.thread_count()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::yield();
  }
}
void wait_until_all_idle(const WorkerPool& pool) { wait_until_all_idle_but(pool, 0); }

TEST(WorkerPool, RunsTasksOnAllItsThreadsAtOnce) {
  constexpr std::size_t threads = 4;
  WorkerPool pool(threads);
  EXPECT_EQ(pool.thread_count(), threads);
  // From sleep: a burst posted at once wakes the whole pool, though the
  // poster wakes only the first worker and each passes the wake-up on.
  wait_until_all_idle(pool);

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

TEST(WorkerPool, ATaskPostedWhileAnotherRunsLongStillGetsAWorker) {
  // The first task is running (not queued) when the second arrives, so no
  // worker is on its way: the pool must wake a sleeping one rather than
  // leave the second task behind the first.
  WorkerPool pool(2);
  Gate gate;
  std::promise<void> first_running, second_ran;
  ASSERT_TRUE(pool.post([&] {
    first_running.set_value();
    gate.wait(3 * patience);  // longer than the test waits for the second
  }));
  ASSERT_EQ(first_running.get_future().wait_for(patience), std::future_status::ready);
  wait_until_all_idle_but(pool, 1);
  ASSERT_TRUE(pool.post([&] { second_ran.set_value(); }));
  EXPECT_EQ(second_ran.get_future().wait_for(patience), std::future_status::ready);
  gate.open();
}

TEST(WorkerPool, AWokenWorkerPassesTheWakeUpOnWhileWorkIsWaiting) {
  // A task on the pool posts two more back to back and then waits for the
  // second. The first of them blocks its worker, and the poster woke only
  // that one: the second runs only if the worker that took the first woke
  // the last sleeper for it.
  WorkerPool pool(3);
  wait_until_all_idle(pool);
  Gate gate;
  std::promise<void> second_ran;
  std::promise<bool> second_seen;
  ASSERT_TRUE(pool.post([&] {
    pool.post([&] { gate.wait(3 * patience); });
    pool.post([&] { second_ran.set_value(); });
    second_seen.set_value(second_ran.get_future().wait_for(patience) == std::future_status::ready);
  }));
  auto seen = second_seen.get_future();
  ASSERT_EQ(seen.wait_for(2 * patience), std::future_status::ready);
  EXPECT_TRUE(seen.get());
  gate.open();
}

// Several threads post numbered tasks at once; returns, per poster, the
// numbers in the order their tasks started.
std::map<int, std::vector<int>> post_from_threads(WorkerPool& pool, int posters, int per_poster) {
  std::mutex mutex;
  std::map<int, std::vector<int>> started;
  std::vector<std::thread> threads;
  for (int p = 0; p < posters; ++p) {
    threads.emplace_back([&, p] {
      for (int i = 0; i < per_poster; ++i) {
        EXPECT_TRUE(pool.post([&, p, i] {
          std::lock_guard lock(mutex);
          started[p].push_back(i);
        }));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  pool.shutdown();
  return started;
}

TEST(WorkerPool, TenThousandTasksInFlightEachRunOnce) {
  constexpr int posters = 4, per_poster = 2500;
  struct Case {
    std::size_t threads;
    bool ordered;  // one worker starts and finishes each task in posting order
  };
  for (const Case c : {Case{1, true}, Case{4, false}}) {
    WorkerPool pool(c.threads);
    auto started = post_from_threads(pool, posters, per_poster);
    ASSERT_EQ(started.size(), static_cast<std::size_t>(posters)) << c.threads;
    for (auto& [poster, numbers] : started) {
      ASSERT_EQ(numbers.size(), static_cast<std::size_t>(per_poster)) << c.threads;
      if (!c.ordered) std::sort(numbers.begin(), numbers.end());
      for (int i = 0; i < per_poster; ++i) ASSERT_EQ(numbers[i], i) << "poster " << poster << ", " << c.threads;
    }
  }
}

// A consumer thread standing in for the main loop: it drains the queue each
// time the queue asks for a wake-up.
class Consumer {
 public:
  void wake() {
    {
      std::lock_guard lock(mutex_);
      ++wakes_asked_;
    }
    woken_.notify_one();
  }
  void run(HandOffQueue& queue) {
    thread_ = std::thread([this, &queue] {
      std::unique_lock lock(mutex_);
      while (true) {
        woken_.wait(lock, [this] { return wakes_asked_ > wakes_served_ || stopping_; });
        if (wakes_asked_ == wakes_served_) return;
        ++wakes_served_;
        lock.unlock();
        queue.drain();
        lock.lock();
      }
    });
  }
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    woken_.notify_one();
    thread_.join();
  }
  std::thread::id id() const { return thread_.get_id(); }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  std::size_t wakes_asked_ = 0, wakes_served_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

TEST(HandOffQueue, TenThousandTasksFromManyThreadsArriveOnceAndInOrder) {
  constexpr int producers = 4, per_producer = 2500;
  Consumer consumer;
  HandOffQueue queue([&] { consumer.wake(); });
  consumer.run(queue);

  // Touched only on the consumer thread.
  std::map<int, std::vector<int>> received;
  std::set<std::thread::id> ran_on;
  std::vector<std::thread> threads;
  for (int p = 0; p < producers; ++p) {
    threads.emplace_back([&, p] {
      for (int i = 0; i < per_producer; ++i) {
        queue.push([&, p, i] {
          received[p].push_back(i);
          ran_on.insert(std::this_thread::get_id());
        });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // The last wake-up asked for drains whatever is left.
  std::promise<void> done;
  queue.push([&] { done.set_value(); });
  ASSERT_EQ(done.get_future().wait_for(patience), std::future_status::ready);
  const auto consumer_id = consumer.id();
  consumer.stop();

  ASSERT_EQ(received.size(), static_cast<std::size_t>(producers));
  for (const auto& [producer, numbers] : received) {
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(per_producer)) << producer;
    for (int i = 0; i < per_producer; ++i) ASSERT_EQ(numbers[i], i) << "producer " << producer;
  }
  EXPECT_EQ(ran_on, std::set<std::thread::id>{consumer_id});
}

TEST(HandOffQueue, OneWakeUpCarriesEveryTaskQueuedBeforeTheDrain) {
  int wakes = 0;
  HandOffQueue queue([&] { ++wakes; });
  std::vector<int> ran;
  for (int i = 0; i < 3; ++i) queue.push([&ran, i] { ran.push_back(i); });
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(ran.empty());

  // A task pushed while draining waits for a wake-up of its own, and a task
  // that throws costs only itself.
  queue.push([&] {
    queue.push([&ran] { ran.push_back(4); });
    throw std::runtime_error("task failed");
  });
  queue.push([&ran] { ran.push_back(3); });
  EXPECT_EQ(queue.drain(), 5u);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(wakes, 2);
  EXPECT_EQ(queue.drain(), 1u);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(queue.drain(), 0u);
}

TEST(HandOffQueue, TasksNeverDrainedAreDroppedUnrun) {
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> alive = held;
  bool ran = false;
  {
    HandOffQueue queue([] {});
    queue.push([held = std::move(held), &ran] { ran = true; });
  }
  EXPECT_FALSE(ran);
  EXPECT_TRUE(alive.expired());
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
