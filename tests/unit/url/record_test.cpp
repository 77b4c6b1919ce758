// The record-level views the shell reads, and the buffer the record keeps:
// after any mix of setters, every getter must agree with a fresh parse of
// the href.
#include <gtest/gtest.h>

#include <optional>

#include "url/url.h"

namespace veltrano::url {
namespace {

// The optional fields tell an absent part from an empty one: nullopt means no "?" or "#" was
// there, "" means the mark was there with nothing after it.
struct ViewCase {
  std::string_view input;
  std::string_view scheme;
  bool has_host;
  std::optional<std::uint16_t> port;
  bool opaque_path;
  bool special;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};

// A port equal to the scheme's default is dropped, so 443 gives nullopt for https and wss but
// stays for ws, whose default is 80. "sc:/path" has no host, yet its path is not opaque because it
// starts with a slash.
const ViewCase view_cases[] = {
    {"https://example.com/", "https", true, std::nullopt, false, true, std::nullopt, std::nullopt},
    {"HTTP://example.com:8080/a?b#c", "http", true, 8080, false, true, "b", "c"},
    {"https://example.com:443/", "https", true, std::nullopt, false, true, std::nullopt, std::nullopt},
    {"wss://example.com:443/", "wss", true, std::nullopt, false, true, std::nullopt, std::nullopt},
    {"ws://example.com:443/", "ws", true, 443, false, true, std::nullopt, std::nullopt},
    {"file:///etc/hosts", "file", true, std::nullopt, false, true, std::nullopt, std::nullopt},
    {"mailto:someone@example.com?subject=hi", "mailto", false, std::nullopt, true, false, "subject=hi", std::nullopt},
    {"about:blank#", "about", false, std::nullopt, true, false, std::nullopt, ""},
    {"data:text/plain,x?", "data", false, std::nullopt, true, false, "", std::nullopt},
    {"sc:/path", "sc", false, std::nullopt, false, false, std::nullopt, std::nullopt},
    {"sc://host:1/", "sc", true, 1, false, false, std::nullopt, std::nullopt},
};

TEST(UrlRecord, ViewsOfTheRecord) {
  for (const auto& c : view_cases) {
    SCOPED_TRACE(std::string(c.input));
    const auto url = parse(c.input);
    ASSERT_TRUE(url.has_value()) << url.error().message;
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->has_host(), c.has_host);
    EXPECT_EQ(url->port_number(), c.port);
    EXPECT_EQ(url->has_opaque_path(), c.opaque_path);
    EXPECT_EQ(url->is_special(), c.special);
    EXPECT_EQ(url->query_view(), c.query);
    EXPECT_EQ(url->fragment_view(), c.fragment);
  }
}

// An empty scheme still serialises with its colon, so the href is ":" and not an empty string.
TEST(UrlRecord, DefaultIsTheEmptyRecord) {
  const Url url;
  EXPECT_EQ(url.href(), ":");
  EXPECT_EQ(url.scheme(), "");
  EXPECT_FALSE(url.has_host());
  EXPECT_EQ(url.pathname(), "");
  EXPECT_EQ(url.origin(), "null");
}

// Every getter of `url` equals that of the URL its href parses to.
void expect_consistent(const Url& url) {
  const auto fresh = parse(url.href());
  // ASSERT leaves only this helper; the calling test goes on to its next setter.
  ASSERT_TRUE(fresh.has_value()) << url.href() << ": " << fresh.error().message;
  EXPECT_EQ(url, *fresh) << "record differs from a fresh parse of " << url.href();
  EXPECT_EQ(url.username(), fresh->username());
  EXPECT_EQ(url.password(), fresh->password());
  EXPECT_EQ(url.host(), fresh->host());
  EXPECT_EQ(url.pathname(), fresh->pathname());
  EXPECT_EQ(url.search(), fresh->search());
  EXPECT_EQ(url.hash(), fresh->hash());
}

// The steps build on one another, and the check after each one reports the href at that point,
// which shows the setter that broke the record.
TEST(UrlRecord, SettersKeepTheRecordWhole) {
  auto url = parse("http://example.com/a/b?q=1#frag");
  ASSERT_TRUE(url.has_value());
  url->set_username("user");
  expect_consistent(*url);
  // The "@" and ":" must be percent-encoded, or the href would split into credentials and host at
  // the wrong place.
  url->set_password("p@ss:word");
  expect_consistent(*url);
  url->set_host("EXAMPLE.org:8080");
  expect_consistent(*url);
  url->set_pathname("/x/./y/../z");
  expect_consistent(*url);
  url->set_search("a b");
  expect_consistent(*url);
  url->set_hash("");
  expect_consistent(*url);
  url->set_protocol("https");
  expect_consistent(*url);
  // The scheme is https by now, so 443 is its default port and this removes ":8080" instead of
  // writing ":443".
  url->set_port("443");
  expect_consistent(*url);
  // With the username gone the password still needs its ":" and "@"; they may go only when both
  // are empty.
  url->set_username("");
  expect_consistent(*url);
  url->set_password("");
  expect_consistent(*url);
  url->set_search("");
  expect_consistent(*url);
  EXPECT_EQ(url->href(), "https://example.org/x/z");

  // A non-special URL without a host gains one, losing the "/." its path needed.
  auto opaque_like = parse("sc:/.//p");
  ASSERT_TRUE(opaque_like.has_value());
  // Written straight after "sc:", the path "//p" would read back as the host "p".
  EXPECT_EQ(opaque_like->href(), "sc:/.//p");
  opaque_like->set_host("h");
  expect_consistent(*opaque_like);
  EXPECT_EQ(opaque_like->href(), "sc://h//p");

  // The reverse case: a path starting with "//" makes the "/." appear, and the plain path "c"
  // removes it again and gains a leading slash. The query and fragment behind the path must
  // survive both changes of length.
  auto pathless = parse("sc:/a?q#f");
  ASSERT_TRUE(pathless.has_value());
  pathless->set_pathname("//b");
  expect_consistent(*pathless);
  EXPECT_EQ(pathless->href(), "sc:/.//b?q#f");
  pathless->set_pathname("c");
  expect_consistent(*pathless);
  EXPECT_EQ(pathless->href(), "sc:/c?q#f");
}

// Each broken sequence gives one U+FFFD, which is EF BF BD in UTF-8. 0xC3 lacks its continuation
// byte, so it is replaced alone and the "(" after it is kept; the cut-off sequences in the query
// and fragment become one replacement each, not one per byte.
TEST(UrlRecord, InvalidUtf8IsEncodedAsReplacementCharacter) {
  const auto url = parse("https://example.com/\xC3(\xFF?\xE2\x82#\xF0\x9F\x98");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->pathname(), "/%EF%BF%BD(%EF%BF%BD");
  EXPECT_EQ(url->search(), "?%EF%BF%BD");
  EXPECT_EQ(url->hash(), "#%EF%BF%BD");
}

}  // namespace
}  // namespace veltrano::url
