#pragma once
// A clock that never jumps, passed as a value so that tests can stand it
// still or move it by hand.
#include <chrono>
#include <functional>

namespace veltrano::support {

using SteadyTime = std::chrono::steady_clock::time_point;
using SteadyClock = std::function<SteadyTime()>;

}  // namespace veltrano::support
