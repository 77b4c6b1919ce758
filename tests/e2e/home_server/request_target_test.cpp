// How the home server reads the hosts and targets a proxy is sent: the
// host decides whether a request is served at all, so its normal form matters.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "home_http.h"

namespace veltrano::tools {
namespace {

using Failures = std::vector<std::pair<std::string, std::string>>;

// Each input must fail with exactly its message.
template <typename Parse>
void expect_failures(Parse parse, const Failures& failures) {
  for (const auto& [input, error] : failures) {
    SCOPED_TRACE(input);
    const auto parsed = parse(input);
    // ASSERT leaves this helper, not the calling test: the first input that parses ends the table,
    // and reading `error()` from a success is avoided.
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), error);
  }
}

TEST(ParseAuthority, NormalisesHostsAndReadsPorts) {
  // An empty `host` selects the failure branch below, so `error` is compared in those rows alone
  // and `port` in the others.
  struct Case {
    std::string input;
    std::string host;  // empty: must fail
    std::optional<std::uint16_t> port;
    std::string error;
  };
  // "App.VELTRANO.com.:443" must lose its capitals and its final dot, and the colons inside
  // "[::1]" must not be taken for the port's. 65536 is one more than 16 bits hold. A missing port
  // is nullopt, not a default, while a colon with nothing after it is an error.
  const std::vector<Case> cases = {
      {"veltrano.com", "veltrano.com", std::nullopt, ""},
      {"App.VELTRANO.com.:443", "app.veltrano.com", 443, ""},
      {"[::1]:8080", "[::1]", 8080, ""},
      {"veltrano.com:", "", std::nullopt, "malformed port"},
      {"veltrano.com:0", "", std::nullopt, "malformed port"},
      {"veltrano.com:65536", "", std::nullopt, "malformed port"},
      {"veltrano.com:+80", "", std::nullopt, "malformed port"},
      {"", "", std::nullopt, "malformed host"},
      {".", "", std::nullopt, "malformed host"},
      {"evil.com/veltrano.com", "", std::nullopt, "malformed host"},
      {"veltrano.com%00", "", std::nullopt, "malformed host"},
      {"[::1", "", std::nullopt, "malformed host"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto parsed = parse_authority(c.input);
    if (c.host.empty()) {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error(), c.error);
      continue;
    }
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->host, c.host);
    EXPECT_EQ(parsed->port, c.port);
  }
}

TEST(ParseRequestTarget, SplitsAbsoluteAndOriginForms) {
  struct Case {
    std::string input;
    std::string scheme;
    std::string authority;  // Authority::text(), empty for origin-form
    std::string path;
    std::string query;
  };
  const std::vector<Case> cases = {
      {"http://veltrano.com/a/b?c=d", "http", "veltrano.com", "/a/b", "c=d"},
      {"HTTPS://user:pw@Veltrano.com:81/a%20b", "https", "veltrano.com:81", "/a%20b", ""},
      {"http://evil.com@veltrano.com/", "http", "veltrano.com", "/", ""},
      {"http://veltrano.com", "http", "veltrano.com", "/", ""},
      {"http://veltrano.com?q", "http", "veltrano.com", "/", "q"},
      {"/x?y=1#frag", "", "", "/x", "y=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto parsed = parse_request_target(c.input);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->scheme, c.scheme);
    // Origin-form has no authority at all; it is mapped to "" to fit the table.
    EXPECT_EQ(parsed->authority ? parsed->authority->text() : "", c.authority);
    EXPECT_EQ(parsed->path, c.path);
    EXPECT_EQ(parsed->query, c.query);
  }

  // "veltrano.com/x" has neither a scheme nor a leading slash, so it fits neither form. A bad port
  // gives the same message here as from `parse_authority`.
  expect_failures(parse_request_target, {
      {"*", "malformed request target"},
      {"veltrano.com/x", "malformed request target"},
      {"ftp://veltrano.com/", "unsupported scheme"},
      {"http://veltrano.com:x/", "malformed port"},
  });
}

TEST(ParseRequestHead, ReadsFieldsAndTheirTokens) {
  // The head is passed without its closing blank line. Two spaces before the Host value and one
  // after it must be trimmed, and field names and tokens are looked up in lower case although sent
  // with capitals.
  const auto head = parse_request_head(
      "GET http://veltrano.com/ HTTP/1.1\r\nHost:  veltrano.com \r\nConnection: Keep-Alive, Upgrade\r\n");
  ASSERT_TRUE(head) << head.error();
  EXPECT_EQ(head->method, "GET");
  EXPECT_EQ(head->target, "http://veltrano.com/");
  EXPECT_EQ(head->header("host"), "veltrano.com");
  EXPECT_TRUE(head->header_has_token("connection", "upgrade"));
  EXPECT_FALSE(head->header_has_token("connection", "close"));
  // An absent field is nullopt, which keeps it apart from a field with an empty value.
  EXPECT_EQ(head->header("content-length"), std::nullopt);

  // The doubled space is blamed on the target and the trailing one on the version, since single
  // spaces separate the three parts. In the last row the escape ends before "z", which is no hex
  // digit, so the value holds one control character.
  expect_failures(parse_request_head, {
      {"GET /", "malformed request line"},
      {"GET  / HTTP/1.1", "malformed request target"},
      {"G(T / HTTP/1.1", "malformed method"},
      {"GET / HTTP/1.1 ", "unsupported HTTP version"},
      {"GET / HTTP/1.1\r\nHost : x", "malformed header field"},
      {"GET / HTTP/1.1\r\nNoColon", "malformed header field"},
      {"GET / HTTP/1.1\r\nX: a\x01z", "malformed header field"},
  });
}

}  // namespace
}  // namespace veltrano::tools
