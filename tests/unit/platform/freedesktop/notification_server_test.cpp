// Which server the centre sends to without asking again, after the events a
// session bus can bring in any order.
#include "platform/freedesktop/notification_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veltrano::platform::freedesktop {
namespace {

using Step = std::function<void(NotificationServerCache&)>;

Step owner(const char* name) {
  return [=](NotificationServerCache& cache) { cache.owner_changed(name); };
}
Step answer(const char* name, bool markup = true) {
  return [=](NotificationServerCache& cache) { cache.answered({name, markup}); };
}
Step gone(const char* name) {
  return [=](NotificationServerCache& cache) { cache.gone(name); };
}
Step reconnect() {
  return [](NotificationServerCache& cache) { cache.reconnected(); };
}

TEST(NotificationServerCache, KeepsOnlyAnswersFromTheOwnerAnnouncedLast) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::optional<NotificationServer> known;
  };
  const Case cases[] = {
      {"nothing asked yet", {}, std::nullopt},
      {"first answer, no change seen", {answer(":1.5", false)}, NotificationServer{":1.5", false}},
      {"a change forgets the server", {answer(":1.5"), owner(":1.7")}, std::nullopt},
      {"the new owner's answer is kept", {answer(":1.5"), owner(":1.7"), answer(":1.7")},
       NotificationServer{":1.7", true}},
      // The owner changed while the question was out, and the new owner is
      // the one that answered: nothing stale, no second question.
      {"change while asking, answered by the new owner", {owner(":1.9"), answer(":1.9")},
       NotificationServer{":1.9", true}},
      // The server lost the service while answering.
      {"answer from a name no longer the owner", {owner(":1.9"), answer(":1.5")}, std::nullopt},
      {"the service left", {answer(":1.5"), owner("")}, std::nullopt},
      {"the cached server has gone", {answer(":1.5"), gone(":1.5")}, std::nullopt},
      {"another name has gone", {answer(":1.5"), gone(":1.6")}, NotificationServer{":1.5", true}},
      // A new connection has seen no change yet: its first answer counts.
      {"a new connection forgets the last owner", {owner(":1.9"), reconnect(), answer(":2.1")},
       NotificationServer{":2.1", true}},
      {"a new connection forgets the server", {answer(":1.5"), reconnect()}, std::nullopt},
  };
  for (const auto& c : cases) {
    NotificationServerCache cache;
    for (const auto& step : c.steps) step(cache);
    EXPECT_EQ(cache.known(), c.known) << c.name;
  }
}

}  // namespace
}  // namespace veltrano::platform::freedesktop
