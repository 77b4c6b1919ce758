/*
 * Turns main-frame load failures and ends of the web content process into answers for the platform
 * layer: load an address, go back, show the shell's page, or do nothing. load_failed gives network
 * failures a page with timed retries and passes the rest to cannot_show, while process_ended
 * reloads unless the previous end was too recent. Pages go out through show, which notes their
 * retry address so that process_ended knows what a shell page stood for. The count of network
 * failures chooses the pause and goes back to zero only through page_started.
 */
#include "shell/page_recovery.h"

#include <array>
#include <utility>

#include "shell/effects.h"
#include "pages/embedded.h"
#include "pages/page_template.h"
#include "url/url.h"

namespace veltrano {
namespace {

using platform::LoadErrorKind;
using platform::ProcessEndReason;

struct ProcessEndWords {
  ProcessEndReason reason;
  std::string_view verb;    // on standard error: "the web content process <verb>"
  std::string_view detail;  // on the page
};

constexpr std::array<ProcessEndWords, 3> process_end_words{{
    {ProcessEndReason::crashed, "crashed", "The web content process crashed."},
    {ProcessEndReason::memory_limit, "went over its memory limit",
     "The web content process used too much memory and was stopped."},
    {ProcessEndReason::terminated, "was ended", "The web content process was ended."},
}};

// A reason without a row gets the first one, so the reference always leads into the static table.
const ProcessEndWords& words_for(ProcessEndReason reason) {
  for (const auto& words : process_end_words) {
    if (words.reason == reason) return words;
  }
  return process_end_words.front();
}

}  // namespace

std::optional<std::chrono::milliseconds> retry_pause(const std::vector<std::chrono::milliseconds>& pauses,
                                                     std::size_t failures) {
  if (pauses.empty()) return std::nullopt;
  // The count starts at 1 and is turned into an index capped at the last entry. With the default
  // pauses, failure 1 gives 3 s, failure 4 gives 24 s, and failure 7 gives 60 s like failure 6.
  // Treating 0 as the first failure keeps the subtraction from wrapping around.
  const std::size_t index = failures == 0 ? 0 : failures - 1;
  return pauses[std::min(index, pauses.size() - 1)];
}

bool is_unreachable(LoadErrorKind kind) {
  switch (kind) {
    case LoadErrorKind::cancelled:
    case LoadErrorKind::interrupted:
      return false;
    case LoadErrorKind::name_resolution:
    case LoadErrorKind::connection:
    case LoadErrorKind::tls:
    case LoadErrorKind::other:
      return true;
  }
  // Reached only by a value outside the kinds listed above, which then counts as unreachable.
  return true;
}

bool is_network_failure(const platform::LoadFailure& failure) {
  if (!is_unreachable(failure.kind)) return false;
  const auto address = url::parse(failure.address);
  // An address that does not parse is not counted as the network's failure, so it gets no
  // automatic retry.
  return address && (address->scheme() == "https" || address->scheme() == "http");
}

std::string cannot_show_sentence(std::string_view product, std::string_view host) {
  return std::string(product) + " can't show the page at " + std::string(host) + ".";
}

std::string unreachable_sentence(std::string_view product, std::string_view host) {
  return std::string(product) + " can't reach " + std::string(host) + ". Check your connection.";
}

std::string_view process_end_detail(ProcessEndReason reason) { return words_for(reason).detail; }

std::string shell_page_html(const ShellPageText& text) {
  return pages::fill(pages::embedded::shell_page_html, {
                                                           {"__PRODUCT__", text.product},
                                                           {"__SENTENCE__", text.sentence},
                                                           {"__REASON__", text.detail},
                                                           {"__ACTION__", text.action},
                                                           {"__ADDRESS__", text.address},
                                                       });
}

std::string display_host(std::string_view address) {
  auto parsed = url::parse(address);
  // An empty host is treated like a missing one, so the sentence does not show a blank name.
  if (parsed && parsed->has_host() && !parsed->hostname_view().empty()) return parsed->hostname();
  return std::string(address);
}

PageRecovery::PageRecovery(RecoveryTimings timings, std::string product, std::string start_address,
                           std::function<void(std::string_view)> write_error_line)
    : timings_(std::move(timings)),
      product_(std::move(product)),
      start_address_(std::move(start_address)),
      write_error_line_(std::move(write_error_line)) {}

platform::FailureAnswer PageRecovery::show(platform::ShellPage page) {
  // Must be copied before the page is moved into the answer. It is not cleared when a page of the
  // application loads, which is why process_ended also checks that a shell page was on screen.
  shown_retry_address_ = page.retry_address;
  return {.page = std::move(page)};
}

platform::FailureAnswer PageRecovery::load_failed(const platform::LoadFailure& failure) {
  // Cancelled loads leave before the counter and the error line, so they do not lengthen the next
  // pause.
  if (failure.kind == LoadErrorKind::cancelled) return {};
  if (!is_network_failure(failure)) return cannot_show(failure);
  // Counted before the pause is chosen, so the first failure in a row gets the first pause.
  // Failures passed to cannot_show do not count.
  ++failures_;
  write_error_line_(std::string(diagnostic_prefix) + "cannot reach " + failure.address + ": " + failure.reason);
  const std::string sentence = unreachable_sentence(product_, display_host(failure.address));
  return show(platform::ShellPage{
      .html = shell_page_html({.product = product_,
                               .sentence = sentence,
                               .detail = failure.reason,
                               .action = try_again_label,
                               .address = failure.address}),
      .retry_address = failure.address,
      .retry_after = retry_pause(timings_.retry_pauses, failures_),
      .retry_when_online = true,
  });
}

platform::FailureAnswer PageRecovery::cannot_show(const platform::LoadFailure& failure) {
  // A load the shell or the engine stopped on purpose (a refused redirect,
  // a download) leaves the page it started from; nothing to say.
  if (failure.kind == LoadErrorKind::interrupted && !failure.blank && !failure.replaced) return {};
  // Interrupted loads get this far only if the view is blank or its page was replaced.
  write_error_line_(std::string(diagnostic_prefix) + "cannot show " + failure.address + ": " + failure.reason);
  // The page the load started from: still on screen, or one step back.
  if (!failure.blank) return {.back = failure.replaced};
  // The failing address may differ from the requested one, as after a redirect. The page and its
  // button use the requested one, while the error line names the one that failed.
  const std::string& asked = failure.requested.empty() ? failure.address : failure.requested;
  const std::string sentence = cannot_show_sentence(product_, display_host(asked));
  return show(platform::ShellPage{
      .html = shell_page_html({.product = product_,
                               .sentence = sentence,
                               .detail = failure.reason,
                               .action = try_again_label,
                               .address = asked}),
      .retry_address = asked,
  });
}

platform::FailureAnswer PageRecovery::process_ended(const platform::ProcessEnd& process_end,
                                                    Clock::time_point now) {
  platform::ProcessEnd end = process_end;
  // The order matters: the address behind a shell page comes first, and the start address only
  // fills in when there is still none.
  if (end.shell_page && !shown_retry_address_.empty()) end.address = shown_retry_address_;
  if (end.address.empty()) end.address = start_address_;
  const auto& words = words_for(end.reason);
  // Each end is compared with the one just before it, not with the first. With the default 30 s
  // window, ends at 0 s, 20 s and 45 s give one reload and then two pages; an end exactly 30 s
  // after the last one reloads.
  const bool again = last_process_end_ && now - *last_process_end_ < timings_.process_end_window;
  // Stored after the comparison, or each end would be measured against itself, and in both cases,
  // so an end that only showed the page still counts for the next.
  last_process_end_ = now;
  const std::string what = std::string(diagnostic_prefix) + "the web content process " + std::string(words.verb);
  if (!again) {
    write_error_line_(what + "; reloading " + end.address);
    return {.load = end.address};
  }
  write_error_line_(what + " again soon after the last time; not reloading " + end.address);
  // No retry pause is set here, as an automatic reload could bring back the loop this page is
  // meant to break.
  return show(platform::ShellPage{
      .html = shell_page_html({.product = product_,
                               .sentence = process_end_sentence,
                               .detail = words.detail,
                               .action = reload_label,
                               .address = end.address}),
      .retry_address = end.address,
  });
}

}  // namespace veltrano
