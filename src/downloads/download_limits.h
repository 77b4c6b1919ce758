#pragma once
// How many downloads a page may start by itself. A download the user asked
// for (a click, a key) always starts; without a user action only a few may
// start within a short time, so that a page cannot fill the download folder
// in a loop. What is dropped is said once per run of drops, not once each.
#include <chrono>
#include <cstddef>
#include <deque>
#include <string_view>

#include "support/steady_clock.h"

namespace veltrano {

inline constexpr std::size_t unasked_download_limit = 3;
inline constexpr std::chrono::seconds unasked_download_window{10};

// Written once when downloads start being dropped.
inline constexpr std::string_view downloads_dropped_line =
    "veltrano: did not download files the page started: more than 3 in 10 seconds without a user action";

class DownloadLimits {
 public:
  enum class Admit {
    start,
    drop_and_say,  // the first one dropped since the last start
    drop,          // dropped, already said
  };

  explicit DownloadLimits(support::SteadyClock clock = std::chrono::steady_clock::now) : clock_(std::move(clock)) {}

  // Whether a download may start now; counts it if so.
  Admit admit(bool user_action);

 private:
  support::SteadyClock clock_;
  // When each download without a user action started, oldest first, within
  // the window.
  std::deque<support::SteadyTime> unasked_;
  bool said_ = false;
};

}  // namespace veltrano
