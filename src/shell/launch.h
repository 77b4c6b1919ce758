#pragma once
// Acting on the command line before the window exists, and on the addresses
// later launches hand to the running instance.
#include <optional>
#include <span>
#include <string>

#include "shell/effects.h"

namespace veltrano {

struct LaunchOutcome {
  // The launch is over (permissions forgotten, an address sent to the
  // browser): the process ends with this status and shows no window.
  std::optional<int> end_status;
  // A page of the home domain to show instead of the start address.
  std::optional<std::string> window_address;
};

// Forgets the permission answers, or routes the address argument: a foreign
// web address goes to the browser, a refused one costs a line on standard
// error and the launch goes on as if it had not been given.
LaunchOutcome act_on_launch(std::span<const std::string> arguments, const Effects& effects);

// An address another launch handed to this instance: the page to load in
// the window, if it is one of the home domain. Other web addresses go to
// the browser; anything else is refused with a line.
std::optional<std::string> accept_handed_over_address(const std::string& address, const Effects& effects);

}  // namespace veltrano
