// The launcher badge's command: what it accepts from the page.
#include "notifications/badge_commands.h"

#include <gtest/gtest.h>

namespace veltrano::notifications {
namespace {

using nlohmann::json;

// Calls set_badge_count once per row with the parsed arguments and a callback that records each
// count it is handed, then compares both the answer and the record with the row. An accepted count
// answers JSON null and reaches the callback exactly once; a refused one answers badge_count_error
// and leaves the record empty.
TEST(BadgeCommand, ReadsWholeCountsInRangeAndNullAndRefusesTheRest) {
  struct Case {
    const char* args;
    std::optional<BadgeCount> shown;  // none: refused
  };
  // A null count is accepted as an empty BadgeCount, unlike an absent key, which is refused. The
  // upper bound is 2^53 - 1, so 9007199254740991 passes and the next integer does not.
  const Case cases[] = {
      {R"({"count": 3})", BadgeCount{3}},
      {R"({"count": 0})", BadgeCount{0}},
      {R"({"count": null})", BadgeCount{}},
      {R"({"count": 9007199254740991})", BadgeCount{9007199254740991u}},
      {R"({"count": 9007199254740992})", std::nullopt},
      {R"({"count": 18446744073709551615})", std::nullopt},
      {R"({"count": -1})", std::nullopt},
      {R"({"count": 1.5})", std::nullopt},
      {R"({"count": "3"})", std::nullopt},
      {R"({"count": true})", std::nullopt},
      {R"({})", std::nullopt},
      {R"([3])", std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<BadgeCount> shown;
    auto answer = set_badge_count([&](BadgeCount count) { shown.push_back(count); }, json::parse(c.args));
    if (c.shown) {
      EXPECT_EQ(answer, json(nullptr)) << c.args;
      EXPECT_EQ(shown, std::vector<BadgeCount>{*c.shown}) << c.args;
    } else {
      EXPECT_EQ(answer, std::unexpected(std::string(badge_count_error))) << c.args;
      EXPECT_TRUE(shown.empty()) << c.args;
    }
  }
}

}  // namespace
}  // namespace veltrano::notifications
