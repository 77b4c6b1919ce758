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
// Different lines add up too: beyond this many in a window, whatever they
// say, the rest are counted and one line gives the count when it ends
// ("veltrano: N more lines not written").
inline constexpr support::LineBudget error_line_budget{{50, std::chrono::seconds(10)}, "veltrano: "};

// `services` with its line writer limited so; the writer comes back too, for
// its owner to finish when the shell ends.
struct LimitedServices {
  ShellServices services;
  std::shared_ptr<support::LimitedLineWriter> lines;
};
LimitedServices with_limited_error_lines(const ShellServices& services);

}  // namespace veltrano
