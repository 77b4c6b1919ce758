/*
 * Keeps the start times of downloads without a user action and refuses another while three lie
 * within the window.
 */
#include "downloads/download_limits.h"

namespace veltrano {

// The line says so in words.
static_assert(unasked_download_limit == 3 && unasked_download_window == std::chrono::seconds(10),
              "downloads_dropped_line names the limit");

DownloadLimits::Admit DownloadLimits::admit(bool user_action) {
  const support::SteadyTime now = clock_();
  while (!unasked_.empty() && now - unasked_.front() >= unasked_download_window) unasked_.pop_front();
  if (!user_action) {
    if (unasked_.size() >= unasked_download_limit) {
      if (said_) return Admit::drop;
      said_ = true;
      return Admit::drop_and_say;
    }
    // Dropped tries are not recorded: after starts at 0, 1 and 2 s, one at 5 s is dropped and one
    // at 10 s starts.
    unasked_.push_back(now);
  }
  said_ = false;
  return Admit::start;
}

}  // namespace veltrano
