#pragma once
// Keeps a flood of identical lines from flooding a log: the first few copies
// of a line within a window are written, the rest only counted, and when
// the window ends one line says how many there were:
//   "<line> (N more like this)".
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/steady_clock.h"

namespace veltrano::support {

// How many copies of one line are written within `window` before the rest
// are only counted.
struct LineAllowance {
  std::size_t lines = 0;
  std::chrono::milliseconds window{0};
};

// A line that follows its own allowance instead of the usual one.
struct LineRule {
  std::string_view line;
  LineAllowance allowance;
};

// The most lines of any kind written within one window; the rest are
// counted, and when the window ends one line gives the count:
//   "<summary_prefix>N more lines not written".
struct LineBudget {
  LineAllowance allowance;  // no lines: no budget
  std::string_view summary_prefix;
};

// Lines longer than this many bytes are cut, at a character boundary, and
// end in "…": a page can hand the shell an address of megabytes.
inline constexpr std::size_t longest_line = 4096;

// "<line> (N more like this)"
std::string summary_line(std::string_view line, std::size_t more);
// `line` within `most` bytes: as it is, or cut with "…" at the end.
std::string cut_line(std::string_view line, std::size_t most = longest_line);

// The counting itself, with time passed in: no clock, no thread, no lock.
class LineLimiter {
 public:
  explicit LineLimiter(LineAllowance usual, std::vector<LineRule> rules = {}, LineBudget budget = {});

  // What to write, in order, now that `line` comes at `now`: the summary of
  // its previous window if that has ended, then the line itself, cut to
  // longest_line, unless its allowance or the budget is used up (then it is
  // counted).
  std::vector<std::string> offer(std::string_view line, SteadyTime now);
  // The summaries of windows ended by `now`; those windows are forgotten.
  std::vector<std::string> expire(SteadyTime now);
  // The summaries of every window with counted lines, ended or not; every
  // window is forgotten.
  std::vector<std::string> drain();
  // When the first window with counted lines ends.
  std::optional<SteadyTime> next_summary() const;
  // How many lines have a window open. Windows of lines that came once are
  // swept as new lines arrive, so a stream of distinct lines keeps this
  // bounded by the lines of one window.
  std::size_t open_windows() const { return windows_.size(); }

 private:
  struct Window {
    SteadyTime start;
    LineAllowance allowance;
    std::size_t written = 0;
    std::size_t counted = 0;
  };
  LineAllowance allowance_for(std::string_view line) const;
  // The budget's summary if its window has ended by `now` (or, with no
  // time, at once), which then starts over.
  void close_budget(std::optional<SteadyTime> now, std::vector<std::string>& out);

  LineAllowance usual_;
  std::vector<LineRule> rules_;
  std::map<std::string, Window, std::less<>> windows_;
  LineBudget budget_;
  std::optional<SteadyTime> budget_start_;  // of the budget's window under way
  std::size_t budget_written_ = 0, budget_counted_ = 0;
};

// A line writer with a LineLimiter in front, safe to call from any thread.
// A summary is written as soon as its window ends, by a thread of its own,
// without waiting for the next line.
class LimitedLineWriter {
 public:
  using Sink = std::function<void(std::string_view)>;

  LimitedLineWriter(Sink sink, LineLimiter limiter, SteadyClock clock = std::chrono::steady_clock::now);
  ~LimitedLineWriter();
  LimitedLineWriter(const LimitedLineWriter&) = delete;
  LimitedLineWriter& operator=(const LimitedLineWriter&) = delete;

  void write(std::string_view line);
  // Writes every summary still owed, at once, and stops the thread. Lines
  // written afterwards go straight to the sink: whatever could flood it has
  // ended by then.
  void finish();

 private:
  void summarise_when_due(std::stop_token stop);

  Sink sink_;
  SteadyClock clock_;
  std::mutex mutex_;  // guards limiter_ and finished_; held while writing, which keeps lines in order
  std::condition_variable_any changed_;
  LineLimiter limiter_;
  bool finished_ = false;
  std::jthread thread_;  // last: it stops before the rest goes
};

}  // namespace veltrano::support
