// What the main window does when its page cannot be shown.
#include "shell/page_recovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/page_template.h"

namespace veltrano {
namespace {

using platform::LoadErrorKind;
using platform::LoadFailure;
using platform::ProcessEnd;
using platform::ProcessEndReason;
using namespace std::chrono_literals;

TEST(RetryPause, GrowsInOrderThenStaysAtTheLast) {
  const std::vector<std::chrono::milliseconds> pauses{3s, 6s, 60s};
  struct Case {
    std::size_t failures;
    std::chrono::milliseconds pause;
  };
  // The first failure takes the first entry, the second takes the next, and counts past the end
  // stay at the last: 2 gives 6s, 1000 gives 60s. A count of 0 must act like 1, since subtracting
  // one from an unsigned zero would wrap round and pick the longest pause.
  const Case cases[] = {{0, 3s}, {1, 3s}, {2, 6s}, {3, 60s}, {4, 60s}, {1000, 60s}};
  for (const auto& c : cases) EXPECT_EQ(retry_pause(pauses, c.failures), c.pause) << c.failures;
  // With no schedule there is no pause at all, which is not the same as a pause of zero: zero
  // would mean retrying at once.
  EXPECT_EQ(retry_pause({}, 1), std::nullopt);
}

TEST(RetryPause, TheShippedScheduleStartsWithinSecondsAndEndsAtAMinute) {
  const RecoveryTimings timings;
  // Must be an ASSERT: front() and back() on an empty vector are undefined, so the test has to
  // stop here.
  ASSERT_FALSE(timings.retry_pauses.empty());
  EXPECT_LE(timings.retry_pauses.front(), 5s);
  EXPECT_EQ(timings.retry_pauses.back(), 60s);
  EXPECT_TRUE(std::is_sorted(timings.retry_pauses.begin(), timings.retry_pauses.end()));
}

TEST(IsUnreachable, OnlyFailuresToFetchCount) {
  struct Case {
    LoadErrorKind kind;
    bool unreachable;
  };
  // Cancelled and interrupted loads were stopped on purpose and say nothing about the network. The
  // catch-all kind other does count as unreachable.
  const Case cases[] = {
      {LoadErrorKind::cancelled, false},      {LoadErrorKind::interrupted, false},
      {LoadErrorKind::name_resolution, true}, {LoadErrorKind::connection, true},
      {LoadErrorKind::tls, true},             {LoadErrorKind::other, true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_unreachable(c.kind), c.unreachable) << static_cast<int>(c.kind);
}

TEST(DisplayHost, TheHostOfTheAddressOrTheAddressItself) {
  // The host comes out in lower case and without its port. Text that does not parse is returned
  // unchanged, so the sentence still names something.
  EXPECT_EQ(display_host("https://veltrano.com/app"), "veltrano.com");
  EXPECT_EQ(display_host("https://App.Veltrano.com:8443/x?y#z"), "app.veltrano.com");
  EXPECT_EQ(display_host("not an address"), "not an address");
}

TEST(ShellPageHtml, EveryTextIsEscapedAndNothingCanRunOrLoad) {
  // Each of the three untrusted-looking values carries markup of its own. The one in the address
  // starts with a double quote, which would close the href attribute if it were left as it is.
  const std::string html = shell_page_html({.product = "Veltrano",
                                            .sentence = "Veltrano can't reach <b>x</b>.",
                                            .detail = "reason </p><script>alert(1)</script>",
                                            .action = "Try again",
                                            .address = "https://veltrano.com/a?b=\"><img src=x onerror=alert(1)>"});
  EXPECT_NE(html.find("<title>Veltrano</title>"), std::string::npos);
  EXPECT_NE(html.find("Veltrano can&apos;t reach &lt;b&gt;x&lt;/b&gt;."), std::string::npos);
  EXPECT_NE(html.find("reason &lt;/p&gt;&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(html.find("href=\"https://veltrano.com/a?b=&quot;&gt;&lt;img src=x onerror=alert(1)&gt;\""),
            std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  // The policy in the page is a second barrier: it forbids scripts and loads even if some text got
  // through unescaped.
  EXPECT_NE(html.find("default-src 'none'"), std::string::npos) << "the page must forbid scripts and loads";
  // None of the values passed in contains a double underscore, so one found here can only come
  // from the template.
  EXPECT_EQ(html.find("__"), std::string::npos) << "a placeholder was left unfilled";
}

TEST(PageTemplate, FillsInOnePassSoAValueIsNeverFilledAgain) {
  // The value for __A__ itself contains __B__. Replacing one key after another would turn that
  // part into the escaped i tag as well; a single pass over the template leaves it as text. The
  // values are escaped, while the template's own p tags stay markup.
  EXPECT_EQ(pages::fill("<p>__A__ __B__</p>", {{"__A__", "__B__ & 'q'"}, {"__B__", "<i>"}}),
            "<p>__B__ &amp; &apos;q&apos; &lt;i&gt;</p>");
}

// The callback captures this, so the object must not be copied or moved once built. The lines
// member is declared before recovery, so it exists before the callback can run and outlives it.
// The schedule of 1, 2 and 4 seconds is short enough to run past its end in a few calls.
struct Recorded {
  std::vector<std::string> lines;
  PageRecovery recovery{RecoveryTimings{.retry_pauses = {1s, 2s, 4s}, .process_end_window = 30s}, "Veltrano",
                        "https://veltrano.com/start", [this](std::string_view line) { lines.emplace_back(line); }};
};

// A failure of the kind that is retried. The other fields stay at their defaults, so rows that
// need a redirect or an empty window build their own.
LoadFailure refused(std::string address = "https://veltrano.com/app") {
  return {.address = std::move(address),
          .kind = LoadErrorKind::connection,
          .reason = "Could not connect to proxy server 127.0.0.1: Connection refused"};
}

TEST(PageRecovery, AnUnreachableAddressGetsTheShellsPageARetryAndOneLine) {
  Recorded r;
  const auto answer = r.recovery.load_failed(refused());
  EXPECT_FALSE(answer.load);
  ASSERT_TRUE(answer.page);
  // The page keeps the address that failed, not the start address given to PageRecovery, so a
  // retry goes where the user was heading.
  EXPECT_EQ(answer.page->retry_address, "https://veltrano.com/app");
  EXPECT_EQ(answer.page->retry_after, 1s);
  EXPECT_TRUE(answer.page->retry_when_online);
  EXPECT_NE(answer.page->html.find("Veltrano can&apos;t reach veltrano.com. Check your connection."),
            std::string::npos);
  EXPECT_NE(answer.page->html.find(">Try again</a>"), std::string::npos);
  EXPECT_NE(answer.page->html.find("Connection refused"), std::string::npos);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"veltrano: cannot reach https://veltrano.com/app: Could not connect "
                                               "to proxy server 127.0.0.1: Connection refused"}));
}

TEST(PageRecovery, PausesGrowWithFailuresInARowAndStartOverAfterAPage) {
  Recorded r;
  std::vector<std::optional<std::chrono::milliseconds>> pauses;
  // Four failures without a page between them give 1s, 2s, 4s and 4s again. The test moves no
  // clock, because the pause depends on the count alone.
  for (int i = 0; i < 4; ++i) pauses.push_back(r.recovery.load_failed(refused()).page->retry_after);
  EXPECT_EQ(pauses, (std::vector<std::optional<std::chrono::milliseconds>>{1s, 2s, 4s, 4s}));
  // A page that starts ends the run of failures, so the next failure begins at the first pause and
  // not at the last.
  r.recovery.page_started();
  EXPECT_EQ(r.recovery.load_failed(refused()).page->retry_after, 1s);
  // Each failure writes its own line, repeats included.
  EXPECT_EQ(r.lines.size(), 5u);
}

TEST(PageRecovery, LoadsStoppedOnPurposeAreLeftAlone) {
  Recorded r;
  for (auto kind : {LoadErrorKind::cancelled, LoadErrorKind::interrupted}) {
    EXPECT_EQ(r.recovery.load_failed({.address = "https://veltrano.com/", .kind = kind, .reason = "stopped"}),
              platform::FailureAnswer{});
  }
  EXPECT_TRUE(r.lines.empty());
  // Leaving the count alone matters for the next real failure, which must still begin at the
  // shortest pause.
  EXPECT_EQ(r.recovery.failures_in_a_row(), 0u);
}

TEST(PageRecovery, OnlyNetworkFailuresOfWebAddressesAreRetried) {
  struct Case {
    LoadFailure failure;
    bool network;
  };
  // Two things must hold: the address is http or https, and the kind is one that counts as
  // unreachable. A blob address fails the first test even though its text contains an https
  // origin, and an interrupted load of a web address fails the second.
  const Case cases[] = {
      {{.address = "https://veltrano.com/", .kind = LoadErrorKind::other}, true},
      {{.address = "http://veltrano.com/", .kind = LoadErrorKind::name_resolution}, true},
      {{.address = "data:text/html,x", .kind = LoadErrorKind::other}, false},
      {{.address = "javascript:alert(1)", .kind = LoadErrorKind::other}, false},
      {{.address = "blob:https://veltrano.com/1", .kind = LoadErrorKind::connection}, false},
      {{.address = "file:///etc/passwd", .kind = LoadErrorKind::other}, false},
      {{.address = "https://veltrano.com/", .kind = LoadErrorKind::interrupted}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_network_failure(c.failure), c.network) << c.failure.address;
}

TEST(PageRecovery, AnyOtherFailureKeepsTheShownPageOrOffersTheAskedAddressWithoutRetrying) {
  Recorded r;
  // A redirect to an address the engine will not show, from a page that is
  // on screen: the page stays, one line says why.
  const LoadFailure from_page{.address = "data:text/html,gone",
                              .kind = LoadErrorKind::other,
                              .reason = "Cannot show data",
                              .requested = "https://veltrano.com/go"};
  // An empty answer means leave the window as it is: load nothing, show nothing, do not go back.
  EXPECT_EQ(r.recovery.load_failed(from_page), platform::FailureAnswer{});
  // The engine may already have put the redirect's empty document in the
  // page's place: back to the page, which nothing replaces.
  LoadFailure replaced = from_page;
  // This flag alone changes the answer from doing nothing to going back; the rest of the failure
  // is the same.
  replaced.replaced = true;
  EXPECT_EQ(r.recovery.load_failed(replaced), platform::FailureAnswer{.back = true});
  // The same with nothing on screen (the first load): the shell's page for
  // the address that was asked for, with no retry by itself.
  LoadFailure first = from_page;
  // With blank set there is no earlier page to keep or return to, so the shell has to show
  // something itself.
  first.blank = true;
  const auto answer = r.recovery.load_failed(first);
  ASSERT_TRUE(answer.page);
  // The button leads to the address first asked for, since the failing data address is one the
  // engine will not show anyway.
  EXPECT_EQ(answer.page->retry_address, "https://veltrano.com/go");
  // No timer and no retry on coming back online: the network was not the cause, so trying again by
  // itself would most likely end the same way.
  EXPECT_EQ(answer.page->retry_after, std::nullopt);
  EXPECT_FALSE(answer.page->retry_when_online);
  EXPECT_NE(answer.page->html.find("Veltrano can&apos;t show the page at veltrano.com."), std::string::npos);
  // A load stopped on purpose with nothing on screen is no page either.
  EXPECT_TRUE(r.recovery
                  .load_failed({.address = "https://veltrano.com/file.bin",
                                .kind = LoadErrorKind::interrupted,
                                .reason = "Frame load was interrupted",
                                .blank = true})
                  .page);
  // The lines name the address that failed, not the one that was asked for. An interrupted load
  // with nothing on screen is written and gets a page, whereas the same kind with a page on screen
  // stays silent.
  EXPECT_EQ(r.lines, (std::vector<std::string>{"veltrano: cannot show data:text/html,gone: Cannot show data",
                                               "veltrano: cannot show data:text/html,gone: Cannot show data",
                                               "veltrano: cannot show data:text/html,gone: Cannot show data",
                                               "veltrano: cannot show https://veltrano.com/file.bin: Frame load "
                                               "was interrupted"}));
  // These failures do not lengthen the pauses that a later network failure will get.
  EXPECT_EQ(r.recovery.failures_in_a_row(), 0u);
}

TEST(PageRecovery, TheSentenceNamesTheHostThatFailed) {
  Recorded r;
  const auto answer = r.recovery.load_failed(refused("https://files.veltrano.com/x"));
  // The host is taken from the failing address, so a subdomain is named in full and not shortened
  // to the home domain.
  EXPECT_NE(answer.page->html.find("can&apos;t reach files.veltrano.com."), std::string::npos);
  EXPECT_EQ(answer.page->retry_address, "https://files.veltrano.com/x");
}

// The window is 30s. The end at 0s reloads. The one at 10s falls inside the window and gets a page
// with a Reload button. The one at 41s comes 31s after the second, outside the window, and reloads
// again. Without this rule a page that crashes on load would reload for ever.
TEST(PageRecovery, AProcessEndReloadsOnceThenShowsReloadInsteadOfLooping) {
  Recorded r;
  // process_ended takes the time as an argument, so the test can place ends seconds apart without
  // waiting.
  const auto start = PageRecovery::Clock::time_point{} + 1h;
  const ProcessEnd crash{.reason = ProcessEndReason::crashed, .address = "https://veltrano.com/app#inbox"};

  EXPECT_EQ(r.recovery.process_ended(crash, start), platform::FailureAnswer{.load = crash.address});
  const auto again = r.recovery.process_ended(crash, start + 10s);
  EXPECT_FALSE(again.load);
  ASSERT_TRUE(again.page);
  EXPECT_EQ(again.page->retry_address, crash.address);
  // Retrying by itself here would bring back the loop that the page is meant to stop; only the
  // user's click reloads.
  EXPECT_FALSE(again.page->retry_after) << "no automatic reload after a second end";
  EXPECT_FALSE(again.page->retry_when_online);
  EXPECT_NE(again.page->html.find(">Reload</a>"), std::string::npos);
  EXPECT_NE(again.page->html.find("The web content process crashed."), std::string::npos);

  // Long after the last end, a new end is a first one again.
  EXPECT_EQ(r.recovery.process_ended(crash, start + 10s + 31s).load, crash.address);
  // The reloaded address keeps its fragment, so the application can return to the same view.
  EXPECT_EQ(r.lines,
            (std::vector<std::string>{
                "veltrano: the web content process crashed; reloading https://veltrano.com/app#inbox",
                "veltrano: the web content process crashed again soon after the last time; not reloading "
                "https://veltrano.com/app#inbox",
                "veltrano: the web content process crashed; reloading https://veltrano.com/app#inbox"}));
}

TEST(PageRecovery, AProcessEndReloadsWhatTheShellsPageStoodForOrElseTheStart) {
  const auto now = PageRecovery::Clock::time_point{};
  {
    // No load and no failure came before, so nothing is remembered and the start address is all
    // that is left.
    Recorded r;
    // Nothing was on screen yet.
    EXPECT_EQ(r.recovery.process_ended({}, now).load, "https://veltrano.com/start");
  }
  {
    Recorded r;
    // The shell's page for an address that could not be reached.
    ASSERT_TRUE(r.recovery.load_failed(refused("https://veltrano.com/app#inbox")).page);
    // The shell's page has no address of its own worth reloading. The flag makes the recovery fall
    // back on the address of the last failed load.
    EXPECT_EQ(r.recovery.process_ended({.shell_page = true}, now).load, "https://veltrano.com/app#inbox");
  }
  {
    Recorded r;
    // A page of the application committed since: its own address counts.
    ASSERT_TRUE(r.recovery.load_failed(refused("https://veltrano.com/app")).page);
    // An address given with the process end wins over the remembered failure, and that holds even
    // though page_started was not called in between.
    EXPECT_EQ(r.recovery.process_ended({.address = "https://veltrano.com/later"}, now).load,
              "https://veltrano.com/later");
  }
}

TEST(PageRecovery, EachProcessEndReasonHasItsOwnWords) {
  struct Case {
    ProcessEndReason reason;
    const char* line;
    const char* detail;
  };
  // The reason sets the wording of both texts and nothing else: each row reloads.
  const Case cases[] = {
      {ProcessEndReason::crashed, "veltrano: the web content process crashed; reloading a",
       "The web content process crashed."},
      {ProcessEndReason::memory_limit, "veltrano: the web content process went over its memory limit; reloading a",
       "The web content process used too much memory and was stopped."},
      {ProcessEndReason::terminated, "veltrano: the web content process was ended; reloading a",
       "The web content process was ended."},
  };
  for (const auto& c : cases) {
    // A new object for each row, because all the ends share one point in time. With a shared
    // object the second row would count as a repeat and would not reload.
    Recorded r;
    // The address is a bare letter that is not a valid web address: it is passed into the line as
    // given, without being parsed.
    r.recovery.process_ended({.reason = c.reason, .address = "a"}, PageRecovery::Clock::time_point{});
    EXPECT_EQ(r.lines, std::vector<std::string>{c.line});
    // The same sentence is what the shell's page shows as its detail after a repeated end.
    EXPECT_EQ(process_end_detail(c.reason), c.detail);
  }
}

}  // namespace
}  // namespace veltrano
