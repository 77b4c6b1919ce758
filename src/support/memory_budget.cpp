#include "support/memory_budget.h"

#include <unistd.h>

#include <algorithm>

namespace veltrano::support {
namespace {

constexpr std::uint64_t mib = 1024 * 1024;
constexpr std::uint64_t lowest_limit_mb = 1024;
constexpr std::uint64_t highest_limit_mb = 4096;
// Killing the process at the limit, not at a multiple of it, keeps the limit
// the figure that matters. The engine starts freeing caches well before
// (its own thresholds, a third and a half of the limit).
constexpr double kill_at_limit = 1.0;
// The engine's default is 30 s, in which a page can take gigabytes. Each
// measurement costs the web process's main thread several milliseconds (it
// reads its own memory map), which at every 2 s was most of the shell's
// idle cost: every 10 s keeps that near the bare engine's while a runaway
// page is still ended within seconds.
constexpr double poll_every_seconds = 10.0;

}  // namespace

MemoryBudget web_process_budget_of(unsigned limit_mb) {
  return {.limit_mb = limit_mb, .kill_fraction = kill_at_limit, .poll_seconds = poll_every_seconds};
}

MemoryBudget web_process_budget(std::uint64_t physical_bytes) {
  const std::uint64_t quarter_mb = physical_bytes / 4 / mib;
  return web_process_budget_of(static_cast<unsigned>(std::clamp(quarter_mb, lowest_limit_mb, highest_limit_mb)));
}

std::uint64_t physical_memory_bytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

}  // namespace veltrano::support
