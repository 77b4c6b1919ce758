#pragma once
#include <chrono>
#include <memory>

#include "lib/services.h"
#include "support/line_limiter.h"

namespace veltrano {

// The real effects: standard error and the system opener.
ShellServices system_services();

// Pages can make the shell write a line again and again (a wrong invoke key
// at every call, a refused hand-over): identical lines beyond a few a second
// are counted, and one line gives the count when the second is over.
inline constexpr support::LineAllowance usual_error_lines{3, std::chrono::seconds(1)};

// `services` with its line writer limited so; the writer comes back too, for
// its owner to finish when the shell ends.
struct LimitedServices {
  ShellServices services;
  std::shared_ptr<support::LimitedLineWriter> lines;
};
LimitedServices with_limited_error_lines(const ShellServices& services);

}  // namespace veltrano
