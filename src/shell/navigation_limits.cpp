#include "shell/navigation_limits.h"

#include <iterator>

namespace veltrano {
namespace {

// Drops the times that have left the window ending at `now`.
void forget_before(std::deque<SteadyTime>& times, SteadyTime now, std::chrono::seconds window) {
  while (!times.empty() && now - times.front() >= window) times.pop_front();
}

}  // namespace

bool NavigationLimits::admit_hand_over(std::string_view address) {
  const SteadyTime now = clock_();
  // Only addresses inside the repeat window are kept, so the table stays as
  // small as the hand-overs of the last few seconds.
  std::erase_if(recent_, [now](const auto& entry) { return now - entry.second >= repeat_window; });
  return recent_.emplace(std::string(address), now).second;
}

bool NavigationLimits::admit_upgrade(std::string_view address) {
  const SteadyTime now = clock_();
  for (auto it = upgrades_.begin(); it != upgrades_.end();) {
    forget_before(it->second, now, upgrade_window);
    it = it->second.empty() ? upgrades_.erase(it) : std::next(it);
  }
  auto& times = upgrades_[std::string(address)];
  if (times.size() >= upgrade_limit) return false;
  times.push_back(now);
  return true;
}

}  // namespace veltrano
