// Desktop delivery against an in-memory centre: posting without waiting,
// the table of pending deliveries, the delegate messages.
#include "notifications/notification_delivery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "unit/notifications/fake_centre.h"
#include "unit/notifications/settlements.h"

namespace veltrano::notifications {
namespace {

using testing::FakeCentre;
using testing::Settlements;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Runs NotificationDelivery against a fake centre whose answer mode confirms a post at once, fails
// it, or leaves it for the test to confirm. show posts to the centre and keeps an entry among the
// pending ones; a confirmation, a timeout, a refusal or the delivery's destruction ends that entry
// and tells the observer its identifier and outcome. Tests take identifiers from centre.posted()
// and outcomes from settlements.wait_for(). The centre and the observer's state are declared
// before the delivery, so they outlive it: its destructor still reports what was pending.
const std::optional<std::string> not_installed;

// Long enough that a test ending before it shows the entry ended for another
// reason; the tests never actually wait this long.
constexpr auto long_timeout = 60s;

// Only the two texts are set here; the identifier and the application seen on posted notifications
// are filled in on the way to the centre.
PostedNotification hello() { return {.title = "Hello", .body = "World"}; }

// Linux lists one directory entry per thread of the process under /proc/self/task, so this works
// on Linux only. A directory iterator can be walked just once, which is why each call opens a new
// one.
std::size_t thread_count() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

TEST(NotificationDelivery, AConfirmedDeliveryIsSettledAsConfirmed) {
  FakeCentre centre(FakeCentre::Answer::confirm_at_once);
  Settlements settlements;
  NotificationDelivery delivery(centre, not_installed, long_timeout, settlements.observer());
  delivery.show(hello());
  ASSERT_EQ(centre.posted().size(), 1u);
  EXPECT_EQ(settlements.wait_for(1),
            (std::vector<Settlements::Record>{{centre.posted()[0].identifier, Settlement::confirmed}}));
  // Read after wait_for, so the entry must have left the table by the time its observer is told.
  EXPECT_EQ(delivery.pending().size(), 0u);
}

TEST(NotificationDelivery, ShowReturnsAtOnceAndAConfirmationFromAnotherThreadSettlesIt) {
  FakeCentre centre(FakeCentre::Answer::wait_for_test);
  Settlements settlements;
  NotificationDelivery delivery(centre, not_installed, long_timeout, settlements.observer());
  delivery.show(hello());  // a command worker calls this: it must not wait
  // The centre has not answered and the timeout is a minute away, so the entry must still be
  // there.
  EXPECT_EQ(delivery.pending().size(), 1u);
  const auto id = centre.posted().at(0).identifier;
  // join lets the confirmation finish on its own thread before the checks below read the outcome.
  std::thread([&] { centre.confirm(id); }).join();
  EXPECT_EQ(settlements.wait_for(1), (std::vector<Settlements::Record>{{id, Settlement::confirmed}}));
  EXPECT_EQ(delivery.pending().size(), 0u);
}

TEST(NotificationDelivery, AnUnconfirmedDeliveryTimesOutAndALateConfirmationFindsNothing) {
  FakeCentre centre(FakeCentre::Answer::wait_for_test);
  Settlements settlements;
  const auto timeout = 50ms;
  NotificationDelivery delivery(centre, not_installed, timeout, settlements.observer());
  // Taken before show, so the deadline cannot lie less than the timeout after it and the lower
  // bound below holds.
  const auto start = Clock::now();
  delivery.show(hello());
  const auto id = centre.posted().at(0).identifier;
  const auto settled = settlements.wait_for(1);
  ASSERT_EQ(settled, (std::vector<Settlements::Record>{{id, Settlement::timed_out}}));
  // Only a lower bound: a busy machine may wake the timer late, but it must not fire early.
  EXPECT_GE(settled[0].at - start, timeout);
  EXPECT_EQ(delivery.pending().size(), 0u);
  centre.confirm(id);
  EXPECT_EQ(delivery.pending().size(), 0u);
  // Still one record, so the late confirmation did not settle the entry a second time.
  EXPECT_EQ(settlements.wait_for(1).size(), 1u);
}

TEST(NotificationDelivery, OnlyANotificationLeftUnconfirmedIsSaid) {
  FakeCentre centre(FakeCentre::Answer::wait_for_test);
  Settlements settlements;
  std::mutex mutex;
  std::vector<std::string> lines;
  const auto say = say_unconfirmed(
      [&](std::string_view line) {
        // The timeout is reported from the timer's thread while the test runs on its own, so the
        // lines need a lock.
        std::lock_guard lock(mutex);
        lines.emplace_back(line);
      },
      50ms);
  const auto observe = settlements.observer();
  NotificationDelivery delivery(centre, not_installed, 50ms, [&](const support::Uuid& id, Settlement how) {
    // The line is written before the settlement is recorded. Once wait_for(2) returns, both calls
    // to say are over; in the other order the test could read the lines too soon.
    say(id, how);
    observe(id, how);
  });
  delivery.show(hello());
  delivery.show(hello());
  centre.confirm(centre.posted().at(0).identifier);
  ASSERT_EQ(settlements.wait_for(2).size(), 2u);
  std::lock_guard lock(mutex);
  EXPECT_EQ(lines, std::vector<std::string>{"veltrano: the desktop's notification service did not confirm a "
                                            "notification within 50 ms; it may not have been shown"});
}

TEST(NotificationDelivery, ANotificationTheCentreRefusesIsDroppedSilently) {
  FakeCentre centre(FakeCentre::Answer::fail);
  Settlements settlements;
  NotificationDelivery delivery(centre, not_installed, long_timeout, settlements.observer());
  // The centre's refusal must not reach the caller as an exception; only the observer learns of
  // it, as dropped, without waiting for the timeout.
  EXPECT_NO_THROW(delivery.show(hello()));
  const auto settled = settlements.wait_for(1);
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_EQ(settled[0].how, Settlement::dropped);
  EXPECT_EQ(delivery.pending().size(), 0u);
}

TEST(NotificationDelivery, ConfirmationsSettleOnlyTheirOwnNotification) {
  FakeCentre centre(FakeCentre::Answer::wait_for_test);
  Settlements settlements;
  NotificationDelivery delivery(centre, not_installed, long_timeout, settlements.observer());
  delivery.show(hello());
  delivery.show(hello());
  const auto posted = centre.posted();
  ASSERT_EQ(posted.size(), 2u);
  delivery.delivered(*support::random_uuid());
  delivery.delivered(support::Uuid{});  // the all-zero identifier of an unreadable one
  EXPECT_EQ(delivery.pending().size(), 2u);

  // The second post is confirmed first, so a table that merely settled its oldest entry would
  // report the wrong identifier here.
  centre.confirm(posted[1].identifier);
  EXPECT_EQ(settlements.wait_for(1), (std::vector<Settlements::Record>{{posted[1].identifier, Settlement::confirmed}}));
  EXPECT_EQ(delivery.pending().size(), 1u);
  centre.confirm(posted[0].identifier);
  EXPECT_EQ(settlements.wait_for(2).size(), 2u);
  EXPECT_EQ(delivery.pending().size(), 0u);
}

TEST(NotificationDelivery, ManyConcurrentDeliveriesAreEachSettledOnceAndLeaveNothingBehind) {
  FakeCentre centre(FakeCentre::Answer::wait_for_test);
  Settlements settlements;
  NotificationDelivery delivery(centre, not_installed, long_timeout, settlements.observer());
  constexpr std::size_t count = 32;
  std::vector<std::thread> senders;
  for (std::size_t i = 0; i < count; ++i) senders.emplace_back([&] { delivery.show(hello()); });
  for (auto& t : senders) t.join();
  const auto posted = centre.posted();
  ASSERT_EQ(posted.size(), count);

  // Confirm from several threads at once, in an order unrelated to posting.
  std::vector<std::thread> confirmers;
  for (std::size_t part = 0; part < 4; ++part) {
    // part is captured by value because the loop changes it while earlier threads are still
    // running.
    confirmers.emplace_back([&, part] {
      // Thread 0 takes 31, 27, down to 3, and thread 3 takes 28, 24, down to 0, so the four cover
      // all 32 indexes once. The index is unsigned: subtracting 4 from 3 wraps to a huge number,
      // which fails i < count and ends the loop.
      for (std::size_t i = count - 1 - part; i < count; i -= 4) centre.confirm(posted[i].identifier);
    });
  }
  for (auto& t : confirmers) t.join();
  EXPECT_EQ(delivery.pending().size(), 0u);

  std::set<support::Uuid> distinct;
  for (const auto& p : posted) distinct.insert(p.identifier);
  // A set drops duplicates, so a full count means that no two posts shared an identifier.
  EXPECT_EQ(distinct.size(), count);
  std::set<support::Uuid> settled;
  for (const auto& record : settlements.wait_for(count)) {
    EXPECT_EQ(record.how, Settlement::confirmed);
    // insert reports false for an identifier already in the set, which is how a double settlement
    // shows.
    EXPECT_TRUE(settled.insert(record.id).second) << "settled twice";
  }
  EXPECT_EQ(settled, distinct);
}

TEST(NotificationDelivery, ClicksAndDismissalsClearTheNotificationButSettleNothing) {
  FakeCentre centre(FakeCentre::Answer::wait_for_test);
  NotificationDelivery delivery(centre, not_installed, long_timeout);
  delivery.show(hello());
  const auto id = centre.posted().at(0).identifier;
  delivery.activated(id);
  delivery.dismissed(id);
  // The click and the dismissal each ask the centre to remove the notification, so the same
  // identifier is listed twice.
  EXPECT_EQ(centre.removed(), (std::vector<support::Uuid>{id, id}));
  EXPECT_EQ(delivery.pending().size(), 1u);
}

TEST(NotificationDelivery, ABurstHoldsNoThreadPerNotificationAndGoingAwayDropsItAtOnce) {
  FakeCentre centre(FakeCentre::Answer::wait_for_test);
  Settlements settlements;
  constexpr std::size_t burst = 2000;
  const auto start = Clock::now();
  {
    NotificationDelivery delivery(centre, not_installed, long_timeout, settlements.observer());
    // Counted after construction: a timer thread already running is included, and one started by
    // the first entry is the single extra thread allowed below.
    const std::size_t before = thread_count();
    for (std::size_t i = 0; i < burst; ++i) delivery.show(hello());
    // All of them posted, none confirmed, and none waits on a thread of its
    // own: the table's timer is the only one added.
    EXPECT_EQ(centre.posted().size(), burst);
    EXPECT_EQ(delivery.pending().size(), burst);
    EXPECT_LE(thread_count(), before + 1);
  }
  // Going away ended every entry rather than sitting out the timeouts.
  EXPECT_LT(Clock::now() - start, long_timeout);
  // The records are kept outside the block, so what the destructor reported can still be read.
  const auto settled = settlements.wait_for(burst);
  // Checked first because all_of is true for an empty range.
  ASSERT_EQ(settled.size(), burst);
  EXPECT_TRUE(std::all_of(settled.begin(), settled.end(),
                          [](const auto& record) { return record.how == Settlement::dropped; }));
}

TEST(NotificationDelivery, PostsUnderAFreshIdentifierAndTheSettledApplication) {
  FakeCentre centre(FakeCentre::Answer::confirm_at_once);
  NotificationDelivery delivery(centre, "com.veltrano.desktop");
  delivery.show(hello());
  delivery.show(hello());
  const auto posted = centre.posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_NE(posted[0].identifier, posted[1].identifier);
  for (const auto& notification : posted) {
    EXPECT_EQ(notification.application, "com.veltrano.desktop");
    EXPECT_EQ(notification.title, "Hello");
    EXPECT_EQ(notification.body, "World");
  }
}

TEST(NotificationDelivery, TheSoundOptionChoosesWhatTheCentrePlays) {
  using Kind = NotificationSound::Kind;
  // The expected {} is a default-constructed sound. A name other than the system default's is
  // passed on as it stands: the spaces around " default " are kept, and it is treated as a named
  // sound.
  const std::pair<std::optional<std::string>, NotificationSound> cases[] = {
      {std::nullopt, {}},
      {"", {}},
      {"NSUserNotificationDefaultSoundName", {Kind::system_default, ""}},
      {"Glass", {Kind::named, "Glass"}},
      {" default ", {Kind::named, " default "}},
  };
  for (const auto& [sound, played] : cases) EXPECT_EQ(sound_for(sound), played) << sound.value_or("<none>");
}

}  // namespace
}  // namespace veltrano::notifications
