#pragma once
// What the navigation hook remembers between navigations, so that a page
// cannot make the shell do one thing without end: hand the same address to
// the system opener again and again, or chase an https address that sends
// it back to http.
#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "support/steady_clock.h"

namespace veltrano {

using support::SteadyClock;
using support::SteadyTime;

// The same address handed over again within this time opens only once.
inline constexpr std::chrono::seconds repeat_window{3};
// The same address is loaded over https in place of http at most this many
// times in any such window; more means its https address redirects back.
inline constexpr std::size_t upgrade_limit = 2;
inline constexpr std::chrono::seconds upgrade_window{10};

class NavigationLimits {
 public:
  explicit NavigationLimits(SteadyClock clock = std::chrono::steady_clock::now) : clock_(std::move(clock)) {}

  // Whether `address` may go to the system opener now: not when the same
  // address was just handed over. Counts it if so.
  bool admit_hand_over(std::string_view address);
  // Whether `address` may be loaded in place of its http form now; counts
  // it if so.
  bool admit_upgrade(std::string_view address);

 private:
  SteadyClock clock_;
  // When each address was last handed over, for the repeat window.
  std::unordered_map<std::string, SteadyTime> recent_;
  // When each address was loaded over https instead of http, within the
  // window, oldest first.
  std::unordered_map<std::string, std::deque<SteadyTime>> upgrades_;
};

}  // namespace veltrano
