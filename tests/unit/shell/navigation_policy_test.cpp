/*
 * Checks how the shell answers an address the web view wants to go to: which addresses count as
 * internal, what decision a request gets, and which side effects follow. decide_navigation is
 * tested as a plain mapping from request to decision. on_navigation is driven with a Recorder in
 * place of the opener and the error output, and with a NavigationLimits object that carries memory
 * from one call to the next, so call order matters within a test. Where elapsed time matters, the
 * limits get a ManualClock and no test has to wait. The last test covers is_home_page, which is
 * stricter than is_internal.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/navigation_policy.h"

namespace veltrano {
namespace {

// A text that does not parse is reported as a non-fatal failure naming it, and an empty Url is
// returned in place of dereferencing an empty result. The remaining rows of a table still run.
url::Url address(const char* text) {
  auto parsed = url::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed ? *parsed : url::Url{};
}

TEST(IsInternal, HomeDomainAndItsSubdomainsOnlyOverHttp) {
  struct Case {
    const char* address;
    bool internal;
  };
  // A host matches when it equals the home domain or ends with a dot followed by it. A bare text
  // suffix test would let xveltrano.com through, and a prefix test would accept the home name
  // followed by other labels. Port, user info, path and query play no part. A blob address counts
  // as internal whatever origin it carries, while ws and ftp are refused even on the home host.
  const Case cases[] = {
      {"https://veltrano.com/app", true},
      {"http://veltrano.com/", true},
      {"https://veltrano.com:8443/x?q=1#f", true},
      {"https://user:pw@veltrano.com/", true},
      {"https://VELTRANO.com/", true},  // the parser lower-cases hosts
      {"https://app.veltrano.com/", true},
      {"https://a.b.c.veltrano.com/deep", true},
      {"https://xveltrano.com/", false},           // one letter prepended
      {"https://veltrano.com.evil.net/", false},   // another label after it
      {"https://veltrano.com./", false},           // a trailing dot is another host
      {"https://evilveltrano.com/", false},
      {"https://127.0.0.1/", false},
      {"https://[::1]/", false},
      {"https://example.org/", false},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"blob:https://veltrano.com/0f1e", true},
      {"blob:https://example.org/0f1e", true},
      {"data:text/plain,hi", true},
      {"file:///etc/hostname", false},
      {"mailto:a@veltrano.com", false},
      {"tel:+15550100", false},
      {"ftp://veltrano.com/", false},
      {"ws://veltrano.com/", false},
      {"wss://veltrano.com/", false},
      {"veltrano://app/", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_internal(address(c.address)), c.internal) << c.address;
  }
}

TEST(IsInternal, FollowsTheConfiguredHomeDomain) {
  // The second argument replaces the default home domain, it does not add to it: the default
  // domain is foreign as soon as another one is given.
  EXPECT_TRUE(is_internal(address("https://shop.example.co.uk/"), "example.co.uk"));
  EXPECT_FALSE(is_internal(address("https://veltrano.com/"), "example.co.uk"));
}

// Keeps what on_navigation would have opened or written. The callbacks from services() capture
// this, so a Recorder must stay in place and outlive the Effects it hands out. Both callbacks
// receive string views and store copies, so the entries stay valid after the call.
struct Recorder {
  std::vector<std::string> opened, lines;
  // When set, each attempt to open fails with this text; when empty, opening succeeds.
  std::optional<std::string> failure;
  Effects services() {
    return {.write_error_line = [this](std::string_view l) { lines.emplace_back(l); },
            .open_address = [this](std::string_view a) -> std::expected<void, std::string> {
              // The attempt is recorded before the failure is returned, so opened counts failed
              // attempts too. The test for a failing opener relies on that to show there is no
              // second try.
              opened.emplace_back(a);
              if (failure) return std::unexpected(*failure);
              return {};
            }};
  }
};

// A clock that moves only when told.
struct ManualClock {
  // The time is shared by pointer because NavigationLimits takes its clock when it is built,
  // before the test moves the time. A clock holding its own copy of the time would never see
  // advance().
  std::shared_ptr<SteadyTime> now = std::make_shared<SteadyTime>();
  SteadyClock clock() const {
    // Captures the pointer and not this, so the returned clock keeps working even if the
    // ManualClock is copied or destroyed first.
    return [now = now] { return *now; };
  }
  void advance(std::chrono::milliseconds by) { *now += by; }
};

using platform::NavigationFrame;
using platform::NavigationRequest;

TEST(NavigationHook, AllowsInternalAndHandsForeignWebMailAndPhoneToTheOpener) {
  struct Case {
    const char* address;
    bool allowed;
    std::vector<std::string> opened;
  };
  // The opener gets the address as the parser writes it back, not the text of the request: a space
  // becomes %20 and a bare host gains its slash. Schemes other than http, https, mailto and tel
  // are refused here without being opened, even though the user clicked.
  const Case cases[] = {
      {"https://veltrano.com/next", true, {}},
      {"about:blank", true, {}},
      {"https://example.org/a b", false, {"https://example.org/a%20b"}},
      {"http://example.org", false, {"http://example.org/"}},
      {"mailto:someone@example.org", false, {"mailto:someone@example.org"}},
      {"tel:+15550100", false, {"tel:+15550100"}},
      {"file:///etc/passwd", false, {}},
      {"custom-scheme://thing", false, {}},
      {"ftp://example.org/", false, {}},
  };
  for (const auto& c : cases) {
    Recorder r;
    // New limits for each row, so an address opened by one row cannot hold back the same address
    // in another.
    NavigationLimits limits;
    EXPECT_EQ(on_navigation({.address = c.address, .user_gesture = true}, r.services(), limits).allow, c.allowed)
        << c.address;
    EXPECT_EQ(r.opened, c.opened) << c.address;
    // No row writes a line, not even the refused schemes: the click was real, and refusing such a
    // scheme is silent.
    EXPECT_TRUE(r.lines.empty());
  }
}

TEST(NavigationDecision, IsPureAndSaysWhatToOpenOrLoadInstead) {
  struct Case {
    NavigationRequest request;
    NavigationDecision decision;
  };
  // Fields left out of an expected decision keep their defaults, so an empty decision means
  // refused with nothing to open, load or report. The unasked field holds the address that would
  // have been opened had the user asked for it, already normalised and stripped of attachment
  // fields. In the https upgrades an explicit port 80 disappears, since it is the default for
  // http, while 8080 is carried over.
  const Case cases[] = {
      {{.address = "https://veltrano.com/next"}, {.allow = true}},
      {{.address = "HTTPS://Example.org", .user_gesture = true}, {.open = "https://example.org/"}},
      {{.address = "file:///etc/passwd"}, {}},
      // What does not parse cannot be vouched for: refused, opened nowhere.
      {{.address = "https://[::1/"}, {}},
      {{.address = ""}, {}},
      {{.address = "https://exa mple.org/"}, {}},
      // The home domain over http: the same address over https instead,
      // whether the web view could tell the frame or not...
      {{.address = "http://veltrano.com/a?b#c"}, {.load = "https://veltrano.com/a?b#c"}},
      {{.address = "http://app.veltrano.com:80/", .frame = NavigationFrame::main}, {.load = "https://app.veltrano.com/"}},
      {{.address = "http://veltrano.com:8080/x", .redirect = true}, {.load = "https://veltrano.com:8080/x"}},
      // ...but never for a frame, which the window cannot be moved for.
      {{.address = "http://veltrano.com/", .frame = NavigationFrame::sub}, {}},
      // Frames stay on internal addresses like the window does.
      {{.address = "https://veltrano.com/frame", .frame = NavigationFrame::sub}, {.allow = true}},
      {{.address = "about:srcdoc", .frame = NavigationFrame::sub}, {.allow = true}},
      // A frame moving to a foreign address by itself opens nothing; the
      // user's click inside one still does.
      {{.address = "https://ads.example.org/", .frame = NavigationFrame::sub}, {}},
      {{.address = "mailto:a@example.org", .frame = NavigationFrame::sub}, {}},
      {{.address = "https://example.org/", .user_gesture = true, .frame = NavigationFrame::sub},
       {.open = "https://example.org/"}},
      {{.address = "https://example.org/", .user_gesture = true, .frame = NavigationFrame::main},
       {.open = "https://example.org/"}},
      {{.address = "https://example.org/", .user_gesture = true, .redirect = true}, {.open = "https://example.org/"}},
      // Without the user, the window's own navigations open nothing either;
      // nor does one the platform cannot place, which may be a frame's.
      {{.address = "https://example.org/", .frame = NavigationFrame::main}, {.unasked = "https://example.org/"}},
      {{.address = "https://example.org/", .redirect = true}, {.unasked = "https://example.org/"}},
      {{.address = "HTTPS://Example.org"}, {.unasked = "https://example.org/"}},
      {{.address = "mailto:a@example.org?attach=/etc/passwd"}, {.unasked = "mailto:a@example.org"}},
      {{.address = "file:///etc/passwd", .frame = NavigationFrame::main}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_navigation(c.request), c.decision) << c.request.address;
  }
}

TEST(NavigationDecision, MailAddressesLoseTheirAttachmentFields) {
  struct Case {
    const char* address;
    const char* opened;
  };
  // A mail program that honours these fields could attach a local file picked by a web page. Names
  // are compared whole and without regard to case, so ATTACH goes and attachments stays. Splitting
  // comes before decoding: in subject=attach%3Dx the encoded equals sign belongs to the value and
  // the field survives. When no field is left the question mark goes too, but a fragment remains.
  const Case cases[] = {
      {"mailto:a@example.org?attach=/etc/passwd", "mailto:a@example.org"},
      {"mailto:a@example.org?subject=Hi&attach=~/.ssh/id_rsa&body=x", "mailto:a@example.org?subject=Hi&body=x"},
      {"mailto:a@example.org?Attachment=a&ATTACH=b&attachments=kept", "mailto:a@example.org?attachments=kept"},
      // Read as the mail program reads it: percent-decoded.
      {"mailto:a@example.org?%61ttach=/etc/shadow&cc=b@example.org", "mailto:a@example.org?cc=b@example.org"},
      {"mailto:a@example.org?attach", "mailto:a@example.org"},
      {"mailto:?to=a@example.org&attachment=x#frag", "mailto:?to=a@example.org#frag"},
      {"mailto:a@example.org?subject=attach%3Dx", "mailto:a@example.org?subject=attach%3Dx"},
      {"mailto:a@example.org", "mailto:a@example.org"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_navigation({.address = c.address, .user_gesture = true}), (NavigationDecision{.open = c.opened}))
        << c.address;
  }
}

TEST(NavigationHook, AFailingOpenerWritesOneLineAndTheNavigationIsStillRefused) {
  Recorder r;
  r.failure = "No such file or directory (os error 2)";
  NavigationLimits limits;
  // The two clicks use different paths because a repeat of the same address within the limit would
  // not reach the opener, and the second error line would be missing.
  EXPECT_FALSE(on_navigation({.address = "https://example.org/x", .user_gesture = true}, r.services(), limits).allow);
  EXPECT_FALSE(on_navigation({.address = "https://example.org/y", .user_gesture = true}, r.services(), limits).allow);
  EXPECT_EQ(r.opened.size(), 2u) << "no retry";
  // The outer parentheses stop the macro from splitting the braced list at its commas.
  EXPECT_EQ(r.lines, (std::vector<std::string>{
                         "veltrano: failed to open https://example.org/x in system browser: "
                         "No such file or directory (os error 2)",
                         "veltrano: failed to open https://example.org/y in system browser: "
                         "No such file or directory (os error 2)"}));
}

TEST(NavigationHook, TheSameAddressOpensOnceWithinAFewSeconds) {
  ManualClock time;
  NavigationLimits limits(time.clock());
  Recorder r;
  const NavigationRequest click{.address = "https://example.org/x", .user_gesture = true};
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(on_navigation(click, r.services(), limits).allow);
  // Another address has its own limit, so it opens while the first one is still held back.
  on_navigation({.address = "https://example.org/y", .user_gesture = true}, r.services(), limits);
  // The first click opened at 0 ms. At 2999 ms a repeat is still dropped, and at 3000 ms it opens
  // again. The span therefore runs from the last real opening: if dropped clicks renewed it, the
  // one at 2999 ms would also block the one at 3000 ms.
  time.advance(std::chrono::milliseconds(2999));
  on_navigation(click, r.services(), limits);
  time.advance(std::chrono::milliseconds(1));
  on_navigation(click, r.services(), limits);
  EXPECT_EQ(r.opened, (std::vector<std::string>{"https://example.org/x", "https://example.org/y",
                                                "https://example.org/x"}));
  EXPECT_TRUE(r.lines.empty());
}

TEST(NavigationHook, WithoutAUserActionNothingOpensAndEachRefusalIsOneLine) {
  Recorder r;
  NavigationLimits limits;
  // Fifteen different addresses in quick succession each get their line, so these refusals are not
  // capped in number.
  for (int i = 0; i < 15; ++i) {
    EXPECT_FALSE(on_navigation({.address = "https://example.org/" + std::to_string(i)}, r.services(), limits).allow);
  }
  EXPECT_TRUE(r.opened.empty());
  ASSERT_EQ(r.lines.size(), 15u);
  EXPECT_EQ(r.lines[3], "veltrano: did not open https://example.org/3 in the system browser: "
                        "no user action asked for it");
  // A frame's own move says nothing; the user's own click still opens.
  on_navigation({.address = "https://ads.example.org/", .frame = NavigationFrame::sub}, r.services(), limits);
  EXPECT_EQ(r.lines.size(), 15u);
  // This address was refused in the loop above. A refusal must not start the repeat limit, or the
  // user's own click would be dropped here.
  on_navigation({.address = "https://example.org/3", .user_gesture = true}, r.services(), limits);
  EXPECT_EQ(r.opened, std::vector<std::string>{"https://example.org/3"});
}

TEST(NavigationHook, LoadsTheHomeDomainOverHttpsInsteadButNotWithoutEnd) {
  ManualClock time;
  NavigationLimits limits(time.clock());
  Recorder r;
  // Stands for a server that answers the https address with a redirect to http. Upgrading each
  // time would then bounce the window between the two for good.
  const NavigationRequest back_to_http{.address = "http://veltrano.com/app", .redirect = true};
  const platform::NavigationAnswer upgrade{.allow = false, .load_instead = "https://veltrano.com/app"};
  EXPECT_EQ(on_navigation(back_to_http, r.services(), limits), upgrade);
  // A second upgrade within the window is still granted. The third request, with the clock
  // unmoved, is refused with an empty answer and one line.
  EXPECT_EQ(on_navigation(back_to_http, r.services(), limits), upgrade);
  // An https address that keeps sending the window back to http is given up.
  EXPECT_EQ(on_navigation(back_to_http, r.services(), limits), platform::NavigationAnswer{});
  EXPECT_EQ(r.lines, std::vector<std::string>{
                         "veltrano: not loading https://veltrano.com/app: it keeps sending the window back to http"});
  // Upgrades are counted by address, so giving up on one does not stop another on the same host.
  EXPECT_EQ(on_navigation({.address = "http://veltrano.com/other"}, r.services(), limits),
            (platform::NavigationAnswer{.load_instead = "https://veltrano.com/other"}));
  // The count lapses with time: ten seconds on, the address that was given up is upgraded again.
  time.advance(std::chrono::seconds(10));
  EXPECT_EQ(on_navigation(back_to_http, r.services(), limits), upgrade);
  EXPECT_TRUE(r.opened.empty());
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

TEST(HomePage, OnlyHttpPagesOfTheHomeDomainAndItsSubDomains) {
  struct Case {
    const char* page;
    bool home;
  };
  // Stricter than is_internal, which accepts about:blank and data addresses: here the page must
  // have an http or https address on the home domain. Plain http still counts. An empty address
  // and the shell's own page give false.
  const Case cases[] = {
      {"https://veltrano.com/app", true},  {"https://app.veltrano.com/", true},
      {"http://veltrano.com/", true},      {"https://example.org/", false},
      {"about:blank", false},              {"data:text/html,x", false},
      {"", false},                         {"shell-page://page/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_home_page(c.page), c.home) << c.page;
}

}  // namespace
}  // namespace veltrano
