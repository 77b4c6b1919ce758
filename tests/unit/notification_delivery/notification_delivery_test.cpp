// Desktop delivery against an in-memory centre: the confirmation wait, the
// table of pending deliveries, the delegate messages and the background
// threads.
#include "notifications/notification_delivery.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "unit/notification_delivery/fake_centre.h"

namespace veltrano::notifications {
namespace {

using testing::FakeCentre;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// For tests that do not depend on the sender identity: no application is ever found.
const ApplicationLookup nothing_installed = [](std::string_view) { return false; };

// Long enough that a test ending before it shows the wait ended for another
// reason; the tests never actually wait this long.
constexpr auto long_timeout = 60s;

DesktopNotification hello() { return {.identifier = "com.veltrano.desktop", .title = "Hello", .body = "World"}; }

TEST(NotificationDelivery, AConfirmedDeliveryEndsTheWait) {
  FakeCentre centre(FakeCentre::Answer::confirm_at_once);
  NotificationDelivery delivery(centre, nothing_installed, long_timeout);
  const auto start = Clock::now();
  delivery.show(hello());
  EXPECT_LT(Clock::now() - start, long_timeout);
  EXPECT_EQ(delivery.pending().size(), 0u);
  ASSERT_EQ(centre.posted().size(), 1u);
}

TEST(NotificationDelivery, AConfirmationFromAnotherThreadWakesTheSender) {
  FakeCentre centre(FakeCentre::Answer::wait_for_test);
  NotificationDelivery delivery(centre, nothing_installed, long_timeout);
  std::thread sender([&] { delivery.show(hello()); });
  // The identifier is created inside show, so the test can learn it only from the posted
  // notification. Waiting for the post also guarantees that there is something to confirm.
  const auto posted = centre.wait_for_posted(1);
  ASSERT_EQ(posted.size(), 1u);
  centre.confirm(posted[0].identifier);
  sender.join();  // returns long before the timeout, or the test times out
  EXPECT_EQ(delivery.pending().size(), 0u);
}

TEST(NotificationDelivery, AnUnconfirmedDeliveryTimesOutAndIsRemoved) {
  FakeCentre centre(FakeCentre::Answer::wait_for_test);
  const auto timeout = 50ms;
  NotificationDelivery delivery(centre, nothing_installed, timeout);
  const auto start = Clock::now();
  delivery.show(hello());
  // Only the lower bound is checked, so a slow machine cannot fail the test: show must hold the
  // caller for at least the 50 ms.
  EXPECT_GE(Clock::now() - start, timeout);
  EXPECT_EQ(delivery.pending().size(), 0u);
  // A confirmation that arrives after the sender gave up finds nothing.
  centre.confirm(centre.posted().at(0).identifier);
  EXPECT_EQ(delivery.pending().size(), 0u);
}

TEST(NotificationDelivery, TheEntryIsRemovedWhenPostingFails) {
  FakeCentre centre(FakeCentre::Answer::fail);
  NotificationDelivery delivery(centre, nothing_installed, long_timeout);
  // The failure reaches the caller as an exception, and the pending entry must be gone on that
  // path too; otherwise each failed post would leave one behind.
  EXPECT_THROW(delivery.show(hello()), std::runtime_error);
  EXPECT_EQ(delivery.pending().size(), 0u);
}

TEST(NotificationDelivery, ConfirmationsForUnknownIdentifiersChangeNothing) {
  FakeCentre centre(FakeCentre::Answer::wait_for_test);
  NotificationDelivery delivery(centre, nothing_installed, long_timeout);
  std::thread sender([&] { delivery.show(hello()); });
  const auto posted = centre.wait_for_posted(1);
  delivery.delivered(*support::random_uuid());
  delivery.delivered(support::Uuid{});  // the all-zero identifier of an unreadable one
  // The sender is blocked in show at this point, so its entry has to be in the table; a count of 0
  // would mean that a foreign confirmation had removed it.
  EXPECT_EQ(delivery.pending().size(), 1u);  // still waiting for its own
  centre.confirm(posted[0].identifier);
  sender.join();
  EXPECT_EQ(delivery.pending().size(), 0u);
}

TEST(NotificationDelivery, AWaitingSenderDoesNotHoldUpOtherDeliveries) {
  FakeCentre centre(FakeCentre::Answer::wait_for_test);
  NotificationDelivery delivery(centre, nothing_installed, long_timeout);
  std::thread first([&] { delivery.show(hello()); });
  // Waiting for this post before starting the second thread fixes the order, which is why index 1
  // below belongs to the second sender.
  const auto first_posted = centre.wait_for_posted(1).at(0);

  std::thread second([&] { delivery.show(hello()); });
  const auto second_posted = centre.wait_for_posted(2).at(1);
  centre.confirm(second_posted.identifier);
  second.join();  // done while the first is still waiting
  EXPECT_EQ(delivery.pending().size(), 1u);

  centre.confirm(first_posted.identifier);
  first.join();
  EXPECT_EQ(delivery.pending().size(), 0u);
}

TEST(NotificationDelivery, ManyConcurrentDeliveriesAllEndAndLeaveNothingBehind) {
  FakeCentre centre(FakeCentre::Answer::wait_for_test);
  NotificationDelivery delivery(centre, nothing_installed, long_timeout);
  constexpr std::size_t count = 32;
  std::vector<std::thread> senders;
  for (std::size_t i = 0; i < count; ++i) senders.emplace_back([&] { delivery.show(hello()); });
  // All 32 senders must have posted before any confirmation is sent, so every wait is open at the
  // same time and the table holds its full load.
  const auto posted = centre.wait_for_posted(count);
  ASSERT_EQ(posted.size(), count);

  // Confirm from several threads at once, in an order unrelated to posting.
  std::vector<std::thread> confirmers;
  for (std::size_t part = 0; part < 4; ++part) {
    confirmers.emplace_back([&, part] {
      // Each thread takes every fourth index downwards: part 0 visits 31, 27 and so on to 3, part
      // 3 visits 28 down to 0. Together they cover each index once. The unsigned counter wraps to
      // a huge value when it passes below zero, and i < count then ends the loop; a test for i >=
      // 0 would never be false.
      for (std::size_t i = count - 1 - part; i < count; i -= 4) centre.confirm(posted[i].identifier);
    });
  }
  for (auto& t : confirmers) t.join();
  for (auto& t : senders) t.join();
  EXPECT_EQ(delivery.pending().size(), 0u);

  // The set drops duplicates, so a size equal to count proves that no two deliveries shared an
  // identifier. A shared one would let a confirmation meant for one sender reach another.
  std::set<support::Uuid> distinct;
  for (const auto& p : posted) distinct.insert(p.identifier);
  EXPECT_EQ(distinct.size(), count);
}

TEST(NotificationDelivery, ClicksAndDismissalsClearTheNotificationButDoNotEndTheWait) {
  FakeCentre centre(FakeCentre::Answer::wait_for_test);
  NotificationDelivery delivery(centre, nothing_installed, long_timeout);
  std::thread sender([&] { delivery.show(hello()); });
  const auto id = centre.wait_for_posted(1).at(0).identifier;
  delivery.activated(id);
  delivery.dismissed(id);
  // Both messages ask the centre to remove the notification, hence the same identifier twice,
  // while the pending entry stays until the confirmation below. Without that confirmation the join
  // would last until the timeout.
  EXPECT_EQ(centre.removed(), (std::vector<support::Uuid>{id, id}));
  EXPECT_EQ(delivery.pending().size(), 1u);
  centre.confirm(id);
  sender.join();
}

TEST(NotificationDelivery, BackgroundShowsNeitherBlockTheCallerNorQueueBehindEachOther) {
  FakeCentre centre(FakeCentre::Answer::wait_for_test);
  // Taken before the inner block so that the measured time includes the destructor of delivery.
  // The centre is declared outside the block because the background threads use it until that
  // destructor has ended their waits.
  const auto start = Clock::now();
  {
    NotificationDelivery delivery(centre, nothing_installed, long_timeout);
    constexpr std::size_t burst = 20;
    for (std::size_t i = 0; i < burst; ++i) delivery.show_in_background(hello());
    // All twenty are posted while none is confirmed: each waits on its own
    // thread, none behind another and none on this one.
    EXPECT_EQ(centre.wait_for_posted(burst).size(), burst);
    // Nothing is confirmed in this test, so all the entries are still pending when delivery goes
    // out of scope.
    EXPECT_EQ(delivery.pending().size(), burst);
  }
  // Going away ended every wait rather than sitting out the timeouts.
  EXPECT_LT(Clock::now() - start, long_timeout);
}

TEST(NotificationDelivery, PostsTheSettledSenderIdentity) {
  FakeCentre centre(FakeCentre::Answer::confirm_at_once);
  NotificationDelivery delivery(centre, [](std::string_view id) { return id == "com.veltrano.desktop"; });
  delivery.show(hello());
  // The identity applies to later posts only: the first notification keeps its empty application,
  // and the one sent after this call carries the identifier. The lookup above recognises just this
  // one identifier.
  EXPECT_TRUE(delivery.set_application_identity("com.veltrano.desktop"));
  delivery.show(hello());
  const auto posted = centre.posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].application, std::nullopt);  // not settled yet
  EXPECT_EQ(posted[1].application, "com.veltrano.desktop");
}

TEST(NotificationDelivery, MapsADesktopNotificationToWhatTheCentreShows) {
  struct Case {
    DesktopNotification in;
    std::string title;
    std::string body;
    NotificationSound sound;
  };
  using Kind = NotificationSound::Kind;
  // Absent title and body become empty strings, and the icon has no effect on the fields compared
  // here. The system's default sound name selects a kind of its own with no name attached. Other
  // names pass through untouched, so " default " keeps its spaces and counts as a named sound.
  const Case cases[] = {
      {{.identifier = "x"}, "", "", {}},
      {{.identifier = "x", .title = "T", .body = "B", .icon = "i.png", .sound = ""}, "T", "B", {}},
      {{.identifier = "x", .sound = "NSUserNotificationDefaultSoundName"}, "", "", {Kind::system_default, ""}},
      {{.identifier = "x", .sound = "Glass"}, "", "", {Kind::named, "Glass"}},
      {{.identifier = "x", .sound = " default "}, "", "", {Kind::named, " default "}},
  };
  const support::Uuid id = *support::random_uuid();
  for (const Case& c : cases) {
    // The identifier and application come from the arguments, not from the notification: its own
    // identifier is "x", yet the result carries id and "app".
    const PostedNotification posted = posted_notification(c.in, id, "app");
    EXPECT_EQ(posted.identifier, id);
    EXPECT_EQ(posted.title, c.title);
    EXPECT_EQ(posted.body, c.body);
    EXPECT_EQ(posted.sound, c.sound) << c.in.sound.value_or("<none>");
    EXPECT_EQ(posted.application, "app");
  }
}

}  // namespace
}  // namespace veltrano::notifications
