// The remote patterns of the grant table: which caller addresses the home
// domain's two patterns admit, and how a pattern text is adjusted.
#include <gtest/gtest.h>

#include "bridge/remote_pattern.h"
#include "url/url.h"

namespace veltrano::bridge {
namespace {

using urlpattern::ComponentId;

struct AddressCase {
  const char* address;
  bool home_domain;  // admitted by "https://veltrano.com"
  bool sub_domains;  // admitted by "https://*.veltrano.com"
};

void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.address; }

class ShellPatterns : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ShellPatterns, AdmitExactlyTheHomeDomainOverHttpsOnTheDefaultPort) {
  static const auto home = RemotePattern::create("https://veltrano.com");
  static const auto subs = RemotePattern::create("https://*.veltrano.com");
  ASSERT_TRUE(home) << home.error();
  ASSERT_TRUE(subs) << subs.error();
  const auto address = url::parse(GetParam().address);
  ASSERT_TRUE(address) << GetParam().address;
  EXPECT_EQ(home->matches(*address), GetParam().home_domain);
  EXPECT_EQ(subs->matches(*address), GetParam().sub_domains);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ShellPatterns,
    ::testing::Values(
        AddressCase{"https://veltrano.com", true, false},                   // the start URL
        AddressCase{"https://veltrano.com:443/", true, false},              // explicit default port
        AddressCase{"https://VELTRANO.com/", true, false},                  // hosts are lower-cased
        AddressCase{"https://app.veltrano.com/", false, true},              // one level
        AddressCase{"https://a.b.veltrano.com/x", false, true},             // two levels
        AddressCase{"https://app.veltrano.com:443/", false, true},
        AddressCase{"http://veltrano.com/", false, false},                  // plain http
        AddressCase{"http://app.veltrano.com/", false, false},
        AddressCase{"wss://veltrano.com/", false, false},
        AddressCase{"https://veltrano.com:8443/", false, false},            // other port
        AddressCase{"https://app.veltrano.com:8443/", false, false},
        AddressCase{"https://xveltrano.com/", false, false},                // no dot before the domain
        AddressCase{"https://veltrano.com.evil.net/", false, false},
        AddressCase{"https://app.veltrano.com.evil.net/", false, false},
        AddressCase{"https://veltrano.com./", false, false},                // a trailing dot is another host
        AddressCase{"https://user:secret@veltrano.com/", true, false},      // any credentials
        AddressCase{"https://veltrano.com@evil.net/", false, false},        // the host is evil.net
        AddressCase{"https://evil.net@app.veltrano.com/", false, true},
        AddressCase{"https://veltrano.com/path/to/page?q=1&r=2#section", true, false},
        AddressCase{"https://app.veltrano.com/a/b/?#", false, true},
        AddressCase{"https://veltrano.com/%2e%2e/x?%00", true, false}));

struct TextCase {
  const char* text;
  const char* port;
  const char* pathname;
  const char* search;
  const char* hash;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.text; }

class RemotePatternText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RemotePatternText, WildcardsWhatTheTextLeavesOpen) {
  const TextCase& c = GetParam();
  const auto pattern = RemotePattern::create(c.text);
  ASSERT_TRUE(pattern) << pattern.error();
  EXPECT_EQ(pattern->text(), c.text);
  const auto& compiled = pattern->pattern();
  EXPECT_EQ(compiled.pattern_string(ComponentId::kPort), c.port);
  EXPECT_EQ(compiled.pattern_string(ComponentId::kPathname), c.pathname);
  EXPECT_EQ(compiled.pattern_string(ComponentId::kSearch), c.search);
  EXPECT_EQ(compiled.pattern_string(ComponentId::kHash), c.hash);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RemotePatternText,
    ::testing::Values(TextCase{"https://veltrano.com", "", "*", "*", "*"},
                      TextCase{"https://veltrano.com/", "", "*", "*", "*"},
                      // an empty search or hash is still "anything"
                      TextCase{"https://veltrano.com/?#", "", "*", "*", "*"},
                      TextCase{"https://veltrano.com:443", "", "*", "*", "*"},
                      TextCase{"ws://veltrano.com:443", "443", "*", "*", "*"},
                      TextCase{"https://veltrano.com:8443", "8443", "*", "*", "*"},
                      TextCase{"https://veltrano.com:*/app/*", "*", "/app/*", "*", "*"},
                      TextCase{"https://veltrano.com/a?q#top", "", "/a", "q", "top"}));

TEST(RemotePattern, KeepsWhatTheTextSpecifies) {
  // After "*" a bare "?" would make the wildcard optional; escaped, it
  // starts the search.
  const auto pattern = RemotePattern::create("https://veltrano.com:8443/app/*\\?mode=:m");
  ASSERT_TRUE(pattern) << pattern.error();
  const auto matches = [&](const char* address) { return pattern->matches(*url::parse(address)); };
  EXPECT_TRUE(matches("https://veltrano.com:8443/app/inbox?mode=dark"));
  EXPECT_FALSE(matches("https://veltrano.com/app/inbox?mode=dark"));
  EXPECT_FALSE(matches("https://veltrano.com:8443/other?mode=dark"));
  EXPECT_FALSE(matches("https://veltrano.com:8443/app/inbox?theme=dark"));
}

TEST(RemotePattern, RefusesTextsThatAreNotWholePatterns) {
  const auto relative = RemotePattern::create("veltrano.com");
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error(), "Invalid pattern \"veltrano.com\": a relative pattern needs a base URL");

  const auto bad_host = RemotePattern::create("https://bad host.com");
  ASSERT_FALSE(bad_host);
  EXPECT_EQ(bad_host.error(), "Invalid hostname pattern \"bad host.com\": Invalid hostname \"bad host.com\"");

  const auto bad_regexp = RemotePattern::create("https://veltrano.com/(a");
  ASSERT_FALSE(bad_regexp);
  EXPECT_EQ(bad_regexp.error(), "Invalid pathname pattern \"/(a\": unterminated regular expression group at index 1");
}

}  // namespace
}  // namespace veltrano::bridge
