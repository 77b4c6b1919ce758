#include "support/memory_budget.h"

#include <gtest/gtest.h>

namespace veltrano::support {
namespace {

TEST(MemoryBudget, AQuarterOfTheMachineBetweenOneAndFourGibibytesKilledAtTheLimit) {
  constexpr std::uint64_t gib = 1024ull * 1024 * 1024;
  const struct {
    std::uint64_t physical;
    unsigned limit_mb;
  } cases[] = {
      {0, 1024},            // unknown: the smallest
      {2 * gib, 1024},      // a small machine still lets a page work
      {8 * gib, 2048},
      {24 * gib, 4096},
      {256 * gib, 4096},    // a big machine gives one page no more
  };
  for (const auto& c : cases) {
    const auto budget = web_process_budget(c.physical);
    EXPECT_EQ(budget.limit_mb, c.limit_mb) << c.physical;
    EXPECT_EQ(budget.kill_fraction, 1.0);
    EXPECT_GT(budget.poll_seconds, 0.0);
    EXPECT_LT(budget.poll_seconds, 30.0) << "more often than the engine's own default";
  }
  EXPECT_EQ(web_process_budget_of(300).limit_mb, 300u);
  EXPECT_GT(physical_memory_bytes(), 0u);
}

}  // namespace
}  // namespace veltrano::support
