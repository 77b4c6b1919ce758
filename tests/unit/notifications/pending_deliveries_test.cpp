// The table of pending deliveries and its one timer: deadlines kept in
// order, every entry settled exactly once, and nothing left when it goes.
#include "notifications/pending_deliveries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "unit/notifications/settlements.h"

namespace veltrano::notifications {
namespace {

using namespace std::chrono_literals;
using Clock = PendingDeliveries::Clock;
using testing::Settlements;

// Tests the table of pending deliveries by itself, with no centre involved. add files an
// identifier under a deadline, and the entry ends by confirm, by drop, by its deadline or by the
// table's release, with one report to the observer in each case. Most tests wait on a Settlements
// object for a number of such reports and then compare identifiers, outcomes and sometimes times.
// That object is declared before the table, because the table's destructor reports whatever is
// still pending.
std::vector<support::Uuid> fresh_ids(std::size_t count) {
  std::vector<support::Uuid> ids;
  for (std::size_t i = 0; i < count; ++i) ids.push_back(*support::random_uuid());
  return ids;
}

std::size_t thread_count() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

TEST(PendingDeliveries, DeadlinesPassInTheirOrderNotInTheOrderTheyWereAdded) {
  Settlements settlements;
  PendingDeliveries table(settlements.observer());
  const auto ids = fresh_ids(5);
  // Indexed like ids, not by order of adding. The adds run 2, 0, 3, 1, 4, that is 60, 20, 80, 40
  // and 80 ms, and must settle as 0, 1, 2, 3, 4; entry 3 precedes 4 only because it was added
  // first.
  const std::chrono::milliseconds deadlines[] = {20ms, 40ms, 60ms, 80ms, 80ms};
  // One starting point for all five keeps the gaps between deadlines fixed, however long the adds
  // take.
  const auto start = Clock::now();
  // Added out of order; the last two share a deadline and keep their order.
  for (std::size_t i : {2, 0, 3, 1, 4}) ASSERT_TRUE(table.add(ids[i], start + deadlines[i]));

  const auto settled = settlements.wait_for(5);
  ASSERT_EQ(settled.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(settled[i].id, ids[i]) << i;
    EXPECT_EQ(settled[i].how, Settlement::timed_out) << i;
    EXPECT_GE(settled[i].at, start + deadlines[i]) << "never before its deadline: " << i;
  }
  EXPECT_EQ(table.size(), 0u);
}

TEST(PendingDeliveries, AnEarlierDeadlineAddedLaterIsNotKeptWaitingBehindALaterOne) {
  Settlements settlements;
  PendingDeliveries table(settlements.observer());
  const auto ids = fresh_ids(2);
  // The timer is asleep until the first deadline when the second arrives.
  ASSERT_TRUE(table.add(ids[0], Clock::now() + 1h));
  // The timer has to be woken by this add and look again at the earliest deadline; if it slept on,
  // nothing would settle for an hour.
  ASSERT_TRUE(table.add(ids[1], Clock::now() + 10ms));
  const auto settled = settlements.wait_for(1);
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_EQ(settled[0].id, ids[1]);
  EXPECT_EQ(settled[0].how, Settlement::timed_out);
  // The hour-long entry is untouched and is dropped when the table goes.
  EXPECT_EQ(table.size(), 1u);
}

TEST(PendingDeliveries, AConfirmedOrDroppedEntryIsSettledOnceAndNeverTimesOut) {
  Settlements settlements;
  PendingDeliveries table(settlements.observer());
  const auto ids = fresh_ids(4);
  const auto start = Clock::now();
  ASSERT_TRUE(table.add(ids[0], start + 10ms));
  ASSERT_TRUE(table.add(ids[1], start + 10ms));
  ASSERT_TRUE(table.add(ids[2], start + 40ms));
  // The refused add must leave no trace: the list at the end has a single record for ids[0].
  EXPECT_FALSE(table.add(ids[0], start + 1h)) << "an id pending already";
  // The result says whether this very call settled the entry, so the repeat below gets false.
  EXPECT_TRUE(table.confirm(ids[0]));
  EXPECT_FALSE(table.confirm(ids[0]));
  EXPECT_TRUE(table.drop(ids[1]));
  EXPECT_FALSE(table.confirm(ids[1]));
  EXPECT_FALSE(table.confirm(ids[3])) << "never added";

  // The third one's deadline comes after the other two's: had they timed
  // out as well, they would be listed before it.
  const auto settled = settlements.wait_for(3);
  EXPECT_EQ(settled, (std::vector<Settlements::Record>{
                         {ids[0], Settlement::confirmed}, {ids[1], Settlement::dropped}, {ids[2], Settlement::timed_out}}));
  EXPECT_FALSE(table.confirm(ids[2])) << "a confirmation after the deadline finds nothing";
}

TEST(PendingDeliveries, ConfirmationsRacingTheTimerSettleEveryEntryExactlyOnce) {
  Settlements settlements;
  constexpr std::size_t count = 4000;
  const auto ids = fresh_ids(count);
  std::atomic<std::size_t> confirmed{0};
  {
    PendingDeliveries table(settlements.observer());
    // Deadlines spread over the time the confirmers run, so the timer and
    // the confirmers reach many entries at the same moment.
    const auto start = Clock::now();
    // Deadlines lie 5 microseconds apart, so the last of the 4000 falls about 20 ms after the
    // start.
    for (std::size_t i = 0; i < count; ++i) ASSERT_TRUE(table.add(ids[i], start + std::chrono::microseconds(5 * i)));
    std::vector<std::thread> confirmers;
    for (unsigned seed = 0; seed < 4; ++seed) {
      confirmers.emplace_back([&, seed] {
        // Each thread shuffles its own copy of all the ids with its own seed, so every id is tried
        // four times, in differing orders, and at most one try may succeed.
        std::vector<support::Uuid> order = ids;
        std::shuffle(order.begin(), order.end(), std::mt19937(seed));
        for (const auto& id : order) confirmed += table.confirm(id) ? 1 : 0;
      });
    }
    for (auto& t : confirmers) t.join();
    // Waiting inside the block lets confirmations and timeouts settle everything before the
    // destructor runs, which is why no record may say dropped below.
    EXPECT_EQ(settlements.wait_for(count).size(), count);
  }
  const auto settled = settlements.wait_for(count);
  ASSERT_EQ(settled.size(), count);
  std::map<support::Uuid, int> times;
  std::size_t reported_confirmed = 0;
  for (const auto& record : settled) {
    ++times[record.id];
    if (record.how == Settlement::confirmed) ++reported_confirmed;
    EXPECT_NE(record.how, Settlement::dropped);
  }
  EXPECT_EQ(times.size(), count);
  EXPECT_TRUE(std::all_of(times.begin(), times.end(), [](const auto& entry) { return entry.second == 1; }));
  // The calls that returned true must match the confirmations the observer saw; the other entries
  // went to the timer.
  EXPECT_EQ(reported_confirmed, confirmed.load());
}

TEST(PendingDeliveries, GoingAwayDropsWhatIsPendingAtOnceAndTakesNoMore) {
  Settlements settlements;
  const auto ids = fresh_ids(3);
  {
    PendingDeliveries table(settlements.observer());
    for (const auto& id : ids) ASSERT_TRUE(table.add(id, Clock::now() + 1h));
    table.release_all();
    // The deadline has already come, yet the entry is refused outright and not reported as timed
    // out: only three records follow.
    EXPECT_FALSE(table.add(*support::random_uuid(), Clock::now())) << "nothing is taken once released";
    EXPECT_EQ(table.size(), 0u);
  }  // returns without sitting out the hour
  const auto settled = settlements.wait_for(3);
  ASSERT_EQ(settled.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // Dropped in the order they were added, which is also the order of their deadlines.
    EXPECT_EQ(settled[i].id, ids[i]);
    EXPECT_EQ(settled[i].how, Settlement::dropped);
  }

  // Destroyed while the timer is asleep, without a release first.
  Settlements later;
  {
    // The destructor alone must wake the sleeping timer and drop the entry, as release_all did
    // above.
    PendingDeliveries table(later.observer());
    ASSERT_TRUE(table.add(ids[0], Clock::now() + 1h));
  }
  EXPECT_EQ(later.wait_for(1), (std::vector<Settlements::Record>{{ids[0], Settlement::dropped}}));
}

TEST(PendingDeliveries, OneTimerThreadWhateverTheNumberPending) {
  PendingDeliveries table;
  const std::size_t before = thread_count();
  constexpr std::size_t count = 10000;
  // The hour keeps entries from expiring while they and the threads are counted.
  for (const auto& id : fresh_ids(count)) ASSERT_TRUE(table.add(id, Clock::now() + 1h));
  EXPECT_EQ(table.size(), count);
  // At most one more, whether the timer starts with the table or with the first add.
  EXPECT_LE(thread_count(), before + 1);
}

}  // namespace
}  // namespace veltrano::notifications
