// The sender identity is settled by the first request only, even when many
// requests race.
#include "notifications/sender_identity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace veltrano::notifications {
namespace {

struct RaceOutcome {
  int settled = 0;   // requests answered true
  int lookups = 0;   // times the installed-application lookup ran
  std::optional<std::string> application;
};

RaceOutcome race(bool installed) {
  std::atomic<int> lookups = 0;
  SenderIdentity identity([&](std::string_view) {
    ++lookups;
    return installed;
  });
  std::atomic<int> settled = 0;
  std::atomic<bool> go = false;
  std::vector<std::thread> requests;
  for (int i = 0; i < 16; ++i) {
    requests.emplace_back([&] {
      while (!go) std::this_thread::yield();
      if (identity.set("com.veltrano.desktop")) ++settled;
      // Whoever returns sees the settled identity, never a half-set one.
      EXPECT_EQ(identity.application(), installed ? std::optional<std::string>("com.veltrano.desktop") : std::nullopt);
    });
  }
  go = true;
  for (auto& r : requests) r.join();
  // A later request does nothing, even with another identifier.
  EXPECT_FALSE(identity.set("org.example.other"));
  return {settled, lookups, identity.application()};
}

TEST(SenderIdentity, RacingRequestsSettleItExactlyOnce) {
  const RaceOutcome outcome = race(true);
  EXPECT_EQ(outcome.settled, 1);
  EXPECT_EQ(outcome.lookups, 1);
  EXPECT_EQ(outcome.application, "com.veltrano.desktop");
}

TEST(SenderIdentity, AnUnknownIdentifierLeavesNoApplicationForGood) {
  const RaceOutcome outcome = race(false);
  EXPECT_EQ(outcome.settled, 0);
  EXPECT_EQ(outcome.lookups, 1);
  EXPECT_EQ(outcome.application, std::nullopt);
}

TEST(SenderIdentity, NothingIsAttributedBeforeTheFirstRequest) {
  SenderIdentity identity([](std::string_view) { return true; });
  EXPECT_EQ(identity.application(), std::nullopt);
}

}  // namespace
}  // namespace veltrano::notifications
