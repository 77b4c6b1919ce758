/*
 * Thins out repeated log lines by keeping one window per distinct line and one budget window
 * across all of them. LineLimiter returns the strings to write instead of writing them, and
 * LimitedLineWriter passes them to its sink while holding its mutex. A count owed for a line
 * leaves in one of three ways: with the next copy in offer, through expire once the window has
 * ended, or through drain at the end. The writer's thread sleeps until next_summary and then calls
 * expire; finish drains first and then stops that thread.
 */
#include "support/line_limiter.h"

#include <algorithm>
#include <iterator>

namespace veltrano::support {
namespace {

// Windows of lines that came only once are dropped when they end; past this
// many at once they are swept on arrival of a new line, so a stream of
// distinct lines cannot grow the table without end.
constexpr std::size_t sweep_above = 256;

}  // namespace

std::string summary_line(std::string_view line, std::size_t more) {
  return std::string(line) + " (" + std::to_string(more) + " more like this)";
}

std::string cut_line(std::string_view line, std::size_t most) {
  static constexpr std::string_view ellipsis = "\u2026";
  if (line.size() <= most) return std::string(line);
  // Leaves room for the three bytes of the ellipsis. With most = 10, end starts at 7; if one
  // character fills bytes 6 to 8, line[7] is a continuation byte and end drops to 6, giving 9
  // bytes in all.
  std::size_t end = most > ellipsis.size() ? most - ellipsis.size() : 0;
  // Back to the first byte of a character.
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  return std::string(line.substr(0, end)) + std::string(ellipsis);
}

// The rules and the budget hold string_views, so the text they point to must outlive the limiter.
LineLimiter::LineLimiter(LineAllowance usual, std::vector<LineRule> rules, LineBudget budget)
    : usual_(usual), rules_(std::move(rules)), budget_(budget) {}

void LineLimiter::close_budget(std::optional<SteadyTime> now, std::vector<std::string>& out) {
  if (!budget_start_) return;
  if (now && *now - *budget_start_ < budget_.allowance.window) return;
  if (budget_counted_) {
    out.push_back(std::string(budget_.summary_prefix) + std::to_string(budget_counted_) + " more lines not written");
  }
  budget_start_.reset();
  budget_written_ = budget_counted_ = 0;
}

LineAllowance LineLimiter::allowance_for(std::string_view line) const {
  // The first matching rule wins. The comparison is with the line as offer has cut it.
  auto rule = std::ranges::find(rules_, line, &LineRule::line);
  return rule == rules_.end() ? usual_ : rule->allowance;
}

std::vector<std::string> LineLimiter::offer(std::string_view whole_line, SteadyTime now) {
  std::vector<std::string> out;
  const std::string cut = cut_line(whole_line);
  const std::string_view line = cut;
  close_budget(now, out);
  auto found = windows_.find(line);
  // With 2 lines per 10 s, copies at 0, 1, 2 and 3 s give two written and two counted; if nothing
  // expires the window earlier, a copy at 12 s first yields "(2 more like this)", then opens a new
  // window and is written itself.
  if (found != windows_.end() && now - found->second.start >= found->second.allowance.window) {
    if (found->second.counted) out.push_back(summary_line(line, found->second.counted));
    found->second = Window{.start = now, .allowance = found->second.allowance};
  }
  if (found == windows_.end()) {
    // Windows still running survive the sweep. It may also yield summaries of other lines, which
    // go out ahead of the new one.
    if (windows_.size() > sweep_above) {
      auto swept = expire(now);
      out.insert(out.end(), std::make_move_iterator(swept.begin()), std::make_move_iterator(swept.end()));
    }
    found = windows_.emplace(std::string(line), Window{.start = now, .allowance = allowance_for(line)}).first;
  }
  Window& window = found->second;
  // Checked before the budget, so copies held back here neither use up the budget nor appear in
  // its count.
  if (window.written >= window.allowance.lines) {
    ++window.counted;
    return out;
  }
  ++window.written;
  if (budget_.allowance.lines) {
    // The budget's window starts with the first line that passes its own allowance, not at fixed
    // intervals. Summaries bypass the budget.
    if (!budget_start_) budget_start_ = now;
    if (budget_written_ >= budget_.allowance.lines) {
      ++budget_counted_;
      return out;
    }
    ++budget_written_;
  }
  out.emplace_back(line);
  return out;
}

std::vector<std::string> LineLimiter::expire(SteadyTime now) {
  std::vector<std::string> out;
  for (auto it = windows_.begin(); it != windows_.end();) {
    const Window& window = it->second;
    if (now - window.start < window.allowance.window) {
      ++it;
      continue;
    }
    // The summary has to be built before the erase, which destroys the key it reads. Summaries
    // come out in the map's key order, not by time.
    if (window.counted) out.push_back(summary_line(it->first, window.counted));
    it = windows_.erase(it);
  }
  close_budget(now, out);
  return out;
}

std::vector<std::string> LineLimiter::drain() {
  std::vector<std::string> out;
  for (const auto& [line, window] : windows_) {
    if (window.counted) out.push_back(summary_line(line, window.counted));
  }
  windows_.clear();
  close_budget(std::nullopt, out);
  return out;
}

std::optional<SteadyTime> LineLimiter::next_summary() const {
  std::optional<SteadyTime> first;
  for (const auto& [line, window] : windows_) {
    // Windows that owe no summary are skipped, so they never wake the writer's thread.
    if (!window.counted) continue;
    const SteadyTime end = window.start + window.allowance.window;
    if (!first || end < *first) first = end;
  }
  if (budget_start_ && budget_counted_) {
    const SteadyTime end = *budget_start_ + budget_.allowance.window;
    if (!first || end < *first) first = end;
  }
  return first;
}

LimitedLineWriter::LimitedLineWriter(Sink sink, LineLimiter limiter, SteadyClock clock)
    : sink_(std::move(sink)),
      clock_(std::move(clock)),
      limiter_(std::move(limiter)),
      thread_([this](std::stop_token stop) { summarise_when_due(stop); }) {}

LimitedLineWriter::~LimitedLineWriter() { finish(); }

void LimitedLineWriter::write(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (finished_) {
    sink_(line);
    return;
  }
  const auto due_before = limiter_.next_summary();
  for (const auto& out : limiter_.offer(line, clock_())) sink_(out);
  // The thread needs waking only if the next due time has moved; otherwise its current wait is
  // still right.
  if (limiter_.next_summary() != due_before) changed_.notify_one();
}

void LimitedLineWriter::finish() {
  {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    finished_ = true;
    for (const auto& out : limiter_.drain()) sink_(out);
  }
  // The lock is released by now because the thread must retake mutex_ to leave its wait; joining
  // while holding it would deadlock.
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void LimitedLineWriter::summarise_when_due(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    const auto due = limiter_.next_summary();
    if (!due) {
      changed_.wait(lock, stop, [&] { return limiter_.next_summary().has_value(); });
      continue;
    }
    // Woken early when a line starts an earlier window; the clock decides
    // what is due, so a clock that stands still never makes this spin.
    const auto remaining = *due - clock_();
    if (remaining > SteadyTime::duration::zero()) {
      changed_.wait_for(lock, stop, remaining, [&] {
        const auto now_due = limiter_.next_summary();
        return !now_due || *now_due < *due;
      });
    }
    for (const auto& out : limiter_.expire(clock_())) sink_(out);
  }
}

}  // namespace veltrano::support
