// What the launcher entry tells docks for a page's count.
#include "platform/freedesktop/launcher_entry.h"

#include <gtest/gtest.h>

namespace veltrano::platform::freedesktop {
namespace {

TEST(LauncherEntry, ACountIsShownAndNoneOrZeroHidesIt) {
  struct Case {
    std::optional<std::uint64_t> count;
    std::int64_t sent;
    bool visible;
  };
  for (const Case& c : {Case{7, 7, true}, Case{0, 0, false}, Case{std::nullopt, 0, false},
                        Case{9007199254740991u, 9007199254740991, true}}) {
    const LauncherUpdate update = launcher_update("com.veltrano.desktop", c.count);
    EXPECT_EQ(update.app_uri, "application://com.veltrano.desktop.desktop");
    EXPECT_EQ(update.count, c.sent);
    EXPECT_EQ(update.count_visible, c.visible);
  }
}

}  // namespace
}  // namespace veltrano::platform::freedesktop
