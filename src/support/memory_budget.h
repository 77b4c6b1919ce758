#pragma once
// How much memory one web content process may use before the engine ends
// it: a share of the machine's memory, so that a runaway page is stopped
// long before the system has to start swapping or killing programs.
#include <cstdint>

namespace veltrano::support {

struct MemoryBudget {
  unsigned limit_mb = 0;      // the engine releases memory as a process nears this
  double kill_fraction = 0;   // ... and ends the process at this fraction of it
  double poll_seconds = 0;    // how often it measures
};

// A quarter of `physical_bytes`, never below 1 GiB nor above 4 GiB, the
// process ended when it reaches the limit and measured every few seconds.
MemoryBudget web_process_budget(std::uint64_t physical_bytes);

// The same, with the limit given in megabytes instead.
MemoryBudget web_process_budget_of(unsigned limit_mb);

// The machine's memory in bytes, 0 when it cannot be read.
std::uint64_t physical_memory_bytes();

}  // namespace veltrano::support
