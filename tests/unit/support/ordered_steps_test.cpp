#include "support/ordered_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace veltrano::support {
namespace {

TEST(OrderedSteps, StepsRunInTicketOrderWhateverOrderTheyAreReleasedIn) {
  OrderedSteps steps;
  std::vector<std::optional<OrderedSteps::Ticket>> tickets;
  for (int i = 0; i < 5; ++i) tickets.emplace_back(steps.take());
  std::vector<int> ran;
  auto release = [&](int i) { tickets[i]->release([&ran, i] { ran.push_back(i); }); };

  release(4);
  release(2);
  EXPECT_TRUE(ran.empty());  // both wait for the first ticket
  release(0);
  EXPECT_EQ(ran, (std::vector<int>{0}));  // 1 is not released, so 2 still waits
  release(3);
  EXPECT_EQ(ran, (std::vector<int>{0}));
  release(1);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
  release(1);  // a second release of a ticket does nothing
  EXPECT_EQ(ran.size(), 5u);
}

TEST(OrderedSteps, ALostTicketOrAThrowingStepHoldsNothingBack) {
  OrderedSteps steps;
  std::vector<int> ran;
  auto first = steps.take();
  std::optional<OrderedSteps::Ticket> lost(steps.take());
  auto third = steps.take();
  auto fourth = steps.take();
  fourth.release([&] { ran.push_back(4); });
  third.release([] { throw std::runtime_error("step failed"); });
  first.release([&] { ran.push_back(1); });
  EXPECT_EQ(ran, (std::vector<int>{1}));
  lost.reset();  // its task was dropped, say
  EXPECT_EQ(ran, (std::vector<int>{1, 4}));

  // An empty step only gives up its place.
  auto empty = steps.take();
  auto after = steps.take();
  after.release([&] { ran.push_back(6); });
  empty.release(nullptr);
  EXPECT_EQ(ran, (std::vector<int>{1, 4, 6}));
}

TEST(OrderedSteps, ThreadsReleasingAtOnceStillRunEveryStepOnceInOrderAndOneAtATime) {
  constexpr int count = 20000;
  constexpr int threads = 8;
  OrderedSteps steps;
  std::vector<std::optional<OrderedSteps::Ticket>> tickets;
  for (int i = 0; i < count; ++i) tickets.emplace_back(steps.take());
  // Each thread releases its own share in a shuffled order.
  std::vector<int> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(7));

  std::vector<int> ran;  // touched only by steps, which never overlap
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int n = t; n < count; n += threads) {
        const int i = order[n];
        tickets[i]->release([&, i] {
          if (inside.fetch_add(1) != 0) overlapped = true;
          ran.push_back(i);
          inside.fetch_sub(1);
        });
      }
    });
  }
  for (auto& worker : workers) worker.join();

  EXPECT_FALSE(overlapped);
  ASSERT_EQ(ran.size(), static_cast<std::size_t>(count));
  EXPECT_TRUE(std::is_sorted(ran.begin(), ran.end()));
  EXPECT_EQ(std::adjacent_find(ran.begin(), ran.end()), ran.end());
}

}  // namespace
}  // namespace veltrano::support
