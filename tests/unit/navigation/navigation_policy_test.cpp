/*
 * Checks navigation policy at three levels: is_internal classifies a parsed address,
 * decide_navigation turns address text into an allow flag and perhaps an address to open, and
 * on_navigation acts on that through the services it is given. Recorder stands in for those
 * services, so no browser is started and the tests can compare what would have been opened or
 * written.
 */
#include <gtest/gtest.h>

#include "lib/navigation_policy.h"

namespace veltrano {
namespace {

// A parse failure is recorded without stopping the test; the caller then gets an empty Url, so the
// remaining rows still run.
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
  // A subdomain matches only at a label boundary: "app.veltrano.com" ends in ".veltrano.com",
  // while "xveltrano.com" merely ends in the same letters. Port, credentials, path and query do
  // not affect the match.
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
  // The second argument replaces the default home domain rather than adding to it, so veltrano.com
  // becomes foreign here.
  EXPECT_TRUE(is_internal(address("https://shop.example.co.uk/"), "example.co.uk"));
  EXPECT_FALSE(is_internal(address("https://veltrano.com/"), "example.co.uk"));
}

struct Recorder {
  std::vector<std::string> opened, lines;
  std::optional<std::string> failure;
  // The callbacks capture this, so the Recorder must stay alive and in place while the returned
  // services are in use.
  ShellServices services() {
    return {.write_error_line = [this](std::string_view l) { lines.emplace_back(l); },
            .open_address = [this](std::string_view a) -> std::expected<void, std::string> {
              // Recorded before the failure check, so opened counts attempts, including those that
              // fail.
              opened.emplace_back(a);
              if (failure) return std::unexpected(*failure);
              return {};
            }};
  }
};

TEST(NavigationHook, AllowsInternalAndHandsForeignWebMailAndPhoneToTheOpener) {
  struct Case {
    const char* address;
    bool allowed;
    std::vector<std::string> opened;
  };
  // The opener receives the parsed form, not the original text: the space becomes "%20" and a bare
  // host gains "/". A row with false and an empty list is refused without being handed on.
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
    EXPECT_EQ(on_navigation({.address = c.address}, r.services()), c.allowed) << c.address;
    EXPECT_EQ(r.opened, c.opened) << c.address;
    EXPECT_TRUE(r.lines.empty());
  }
}

TEST(NavigationDecision, IsPureAndNamesTheAddressToOpen) {
  EXPECT_EQ(decide_navigation("https://veltrano.com/next"), (NavigationDecision{.allow = true}));
  // Scheme and host are lower-cased and the empty path becomes "/", so the address to open differs
  // from the input.
  EXPECT_EQ(decide_navigation("HTTPS://Example.org"), (NavigationDecision{.allow = false, .open = "https://example.org/"}));
  EXPECT_EQ(decide_navigation("file:///etc/passwd"), (NavigationDecision{.allow = false}));
  // No parse, no policy: the web view cannot load it either.
  EXPECT_EQ(decide_navigation("https://[::1/"), (NavigationDecision{.allow = true}));
}

TEST(NavigationHook, AFailingOpenerWritesOneLineAndTheNavigationIsStillRefused) {
  Recorder r;
  r.failure = "No such file or directory (os error 2)";
  EXPECT_FALSE(on_navigation({.address = "https://example.org/x"}, r.services()));
  EXPECT_FALSE(on_navigation({.address = "https://example.org/x"}, r.services()));
  EXPECT_EQ(r.opened.size(), 2u) << "no retry, no de-duplication";
  // The parentheses select the count-and-value constructor: two equal lines, one for each call.
  EXPECT_EQ(r.lines, (std::vector<std::string>(2, "veltrano: failed to open https://example.org/x in system browser: "
                                                   "No such file or directory (os error 2)")));
}

}  // namespace
}  // namespace veltrano
