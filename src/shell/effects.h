#pragma once
// Everything the shell does to the world outside its window, as one value:
// the composition root fills it with the real effects, the page driver and
// the tests with their own. It is the only writer to standard error; the
// platform layer writes its lines through it too.
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "support/diagnostics.h"
#include "support/line_limiter.h"

namespace veltrano {

struct Effects {
  // Writes one line (a line feed is added) to standard error.
  std::function<void(std::string_view)> write_error_line;
  // Hands an address to the system's default handler; the error is the
  // opener's display text.
  std::function<std::expected<void, std::string>(std::string_view address)> open_address;
  // Ends the process at once with `status`. Must not return in the product.
  std::function<void(int status)> exit_now;
  // Runs `body` on a new thread with `stack_bytes` of stack and joins it.
  // Returns 0, or the error number when the thread cannot be created.
  std::function<int(std::size_t stack_bytes, std::function<void()> body)> run_on_thread;
};

// The real effects: standard error, the system opener, _exit and pthreads.
Effects system_effects();

using support::diagnostic_prefix;

// Pages can make the shell write a line again and again (a wrong invoke key
// at every call, a refused hand-over): identical lines beyond a few a second
// are counted, and one line gives the count when the second is over.
inline constexpr support::LineAllowance usual_error_lines{3, std::chrono::seconds(1)};
// Different lines add up too: beyond this many in a window, whatever they
// say, the rest are counted and one line gives the count when it ends
// ("veltrano: N more lines not written").
inline constexpr support::LineBudget error_line_budget{{50, std::chrono::seconds(10)}, "veltrano: "};

// Puts the limit above in front of `effects`' line writer. The returned
// writer is what the new line writer writes through; its owner finishes it
// (writing the counts still owed) when the shell ends.
std::shared_ptr<support::LimitedLineWriter> limit_error_lines(Effects& effects);

}  // namespace veltrano
