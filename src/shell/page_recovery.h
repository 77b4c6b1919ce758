#pragma once
// What the main window does when it cannot show its page: the shell's own
// page in its place when an address cannot be reached, with retries by
// itself (growing pauses, and at once when the network comes back); one
// reload when the web content process ends, and the shell's page with a
// Reload button instead of a loop when it ends again soon after.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/page_recovery.h"

namespace veltrano {

using namespace std::chrono_literals;

struct RecoveryTimings {
  // The pause before each automatic retry, in order; the last one repeats.
  std::vector<std::chrono::milliseconds> retry_pauses{3s, 6s, 12s, 24s, 45s, 60s};
  // When the web content process ends again within this time of its last
  // end, the shell stops reloading.
  std::chrono::milliseconds process_end_window = 30s;

  friend bool operator==(const RecoveryTimings&, const RecoveryTimings&) = default;
};

// The pause after the `failures`-th failure in a row (1 for the first):
// the pauses in order, then the last one for ever. No pauses: none.
std::optional<std::chrono::milliseconds> retry_pause(const std::vector<std::chrono::milliseconds>& pauses,
                                                     std::size_t failures);

// True when a failed load means the address could not be reached. A load
// that was cancelled or interrupted on purpose is not a failure to show.
bool is_unreachable(platform::LoadErrorKind kind);

// True when `failure` is the network's: an http(s) address that could not
// be reached. Only these are worth retrying; any other failure (an address
// the engine will not show, a redirect to one) would fail the same again.
bool is_network_failure(const platform::LoadFailure& failure);

// The texts of the shell's page.
inline constexpr std::string_view try_again_label = "Try again";
inline constexpr std::string_view reload_label = "Reload";
inline constexpr std::string_view process_end_sentence = "The page stopped unexpectedly.";
// "<product> can't reach <host>. Check your connection."
std::string unreachable_sentence(std::string_view product, std::string_view host);
// "<product> can't show the page at <host>."
std::string cannot_show_sentence(std::string_view product, std::string_view host);
// The technical line of the page for a web content process that ended.
std::string_view process_end_detail(platform::ProcessEndReason reason);

struct ShellPageText {
  std::string_view product;
  std::string_view sentence;
  std::string_view detail;  // the technical reason, in small type
  std::string_view action;  // the button's label
  std::string_view address;  // where the button goes
};

// The shell's page with every text escaped into it.
std::string shell_page_html(const ShellPageText& text);

// The host name shown for an address: its host, or the address itself when
// it has none.
std::string display_host(std::string_view address);

// The main window's failures and what to do about each. Main thread only.
class PageRecovery {
 public:
  using Clock = std::chrono::steady_clock;

  // `start_address` is the window's first address: what a reload after a
  // process end loads when there is no other.
  PageRecovery(RecoveryTimings timings, std::string product, std::string start_address,
               std::function<void(std::string_view)> write_error_line);

  // A main-frame load failed. A network failure: the shell's page with Try
  // again, a retry after a pause that grows with each failure in a row, and
  // one line on standard error. Any other failure: one line, and the page
  // the view still shows stays; with none, the shell's page offers the
  // address that was asked for, without retrying by itself. Cancelled loads,
  // and loads interrupted on purpose while a page is shown, are left alone.
  platform::FailureAnswer load_failed(const platform::LoadFailure& failure);

  // The web content process ended: a reload, or the shell's page with Reload
  // when it ended within the window of the previous end. Either is for the
  // page it showed; for the address the shell's own page stood for when
  // that was on screen; else for the start address.
  platform::FailureAnswer process_ended(const platform::ProcessEnd& end, Clock::time_point now);

  // A page of the web application was committed: the failures in a row are
  // over.
  void page_started() { failures_ = 0; }

  std::size_t failures_in_a_row() const { return failures_; }

 private:
  platform::FailureAnswer cannot_show(const platform::LoadFailure& failure);
  platform::FailureAnswer show(platform::ShellPage page);

  RecoveryTimings timings_;
  std::string product_;
  std::string start_address_;
  // What the shell's page last shown stands for.
  std::string shown_retry_address_;
  std::function<void(std::string_view)> write_error_line_;
  std::size_t failures_ = 0;
  std::optional<Clock::time_point> last_process_end_;
};

}  // namespace veltrano
