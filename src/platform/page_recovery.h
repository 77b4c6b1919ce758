#pragma once
// When the main frame cannot show its page: a load that failed, or the web
// content process that ended. The platform reports the event as a neutral
// value; the shell answers with what to do, and the platform does it.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace veltrano::platform {

// What kind of failure ended a main-frame load, as far as the platform can
// tell. An HTTP error status is never one: the server's page is shown.
enum class LoadErrorKind {
  cancelled,        // a newer navigation or the user stopped it
  interrupted,      // the platform's own decision: refused, or handed over as a download
  name_resolution,  // the host name could not be resolved
  connection,       // no connection, refused, reset, timed out, proxy unreachable
  tls,              // the secure connection failed or its certificate was not accepted
  other,            // any other failure to fetch the page
};

struct LoadFailure {
  std::string address;  // the address that did not load
  LoadErrorKind kind = LoadErrorKind::other;
  std::string reason;  // the platform's own words, for the technical line
  // The address the load was asked for, before any redirect; empty: the
  // same as `address`.
  std::string requested;
  // The view shows no page of the application that the failure leaves in
  // place: nothing was shown yet, or only the shell's own page.
  bool blank = false;
  // The engine had already put the failed load's empty document on screen
  // in place of the page it came from (it commits a redirect before it
  // refuses where the redirect leads).
  bool replaced = false;
};

// Why the web content process ended.
enum class ProcessEndReason { crashed, memory_limit, terminated };

struct ProcessEnd {
  ProcessEndReason reason = ProcessEndReason::crashed;
  // The address of the page it was showing; empty when it showed none, or
  // the shell's own page.
  std::string address;
  bool shell_page = false;  // the shell's own page was on screen
};

// The shell's own page, shown in place of the web page. The platform never
// gives it the window's document-start scripts or the bridge, and no page
// can navigate to it.
struct ShellPage {
  std::string html;
  std::string retry_address;  // what a retry loads
  // A retry by itself this long after the page is on screen (so that a
  // short pause never replaces it unseen); none: only on the user's request.
  std::optional<std::chrono::milliseconds> retry_after;
  // A retry as soon as the system reports the network back.
  bool retry_when_online = false;

  friend bool operator==(const ShellPage&, const ShellPage&) = default;
};

// The shell's answer; all empty: leave the view as it is.
struct FailureAnswer {
  std::optional<std::string> load;  // load this address now
  std::optional<ShellPage> page;    // show this page
  bool back = false;                // go back to the page before in the window's history

  friend bool operator==(const FailureAnswer&, const FailureAnswer&) = default;
};

using LoadFailureHook = std::function<FailureAnswer(const LoadFailure&)>;
using ProcessEndHook = std::function<FailureAnswer(const ProcessEnd&)>;

}  // namespace veltrano::platform
