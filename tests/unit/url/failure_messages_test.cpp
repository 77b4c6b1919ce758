// Our own failure texts: each kind of fault names itself.
#include <gtest/gtest.h>

#include "url/url.h"
#include "url/errors.h"

namespace veltrano::url {
namespace {

// The message is compared whole, not as a substring, so a row pins both which fault is reported
// and its exact text.
struct FailureCase {
  std::string_view input;
  const char* base;  // nullptr: no base
  std::string_view message;
};

// Several rows sit just past a limit: port 65536 is one more than 16 bits hold, 0x100000000 is
// 2^32 and so one more than the largest IPv4 address. The last row is a soft hyphen, which domain
// mapping removes, so the fault is an empty host and not an invalid domain.
const FailureCase failure_cases[] = {
    {"example.com/path", nullptr, errors::relative_without_base},
    {"", nullptr, errors::relative_without_base},
    {"   ", nullptr, errors::relative_without_base},
    {"1http://x/", nullptr, errors::relative_without_base},
    {"path", "mailto:someone@example.com", errors::relative_with_opaque_base},
    {"?q", "data:text/plain,x", errors::relative_with_opaque_base},
    {"https://", nullptr, errors::empty_host},
    {"https://user@/", nullptr, errors::empty_host},
    {"https://:443/", nullptr, errors::empty_host},
    {"sc://user@/", nullptr, errors::empty_host},
    {"https://example.com:65536/", nullptr, errors::invalid_port},
    {"https://example.com:80a/", nullptr, errors::invalid_port},
    {"https://example.com:99999999999999999999/", nullptr, errors::invalid_port},
    {"https://[::1/", nullptr, errors::invalid_ipv6},
    {"https://[1:2:3:4:5:6:7:8:9]/", nullptr, errors::invalid_ipv6},
    {"https://[::1.2.3]/", nullptr, errors::invalid_ipv6},
    {"sc://[zz]/", nullptr, errors::invalid_ipv6},
    {"https://1.2.3.256/", nullptr, errors::invalid_ipv4},
    {"https://0x100000000/", nullptr, errors::invalid_ipv4},
    {"https://example.09/", nullptr, errors::invalid_ipv4},
    {"https://a<b/", nullptr, errors::forbidden_host_code_point},
    {"https://a%25b/", nullptr, errors::forbidden_host_code_point},
    {"https://exa%00mple/", nullptr, errors::forbidden_host_code_point},
    {"sc://a b/", nullptr, errors::forbidden_host_code_point},
    {"https://xn--a.\xC3\x9F/", nullptr, errors::invalid_domain},
    {"https://\xE2\x80\x8D.example/", nullptr, errors::invalid_domain},
    {"https://%ff/", nullptr, errors::invalid_domain},
    {"https://\xC2\xAD/", nullptr, errors::empty_host},
};

TEST(UrlFailureMessages, NameTheFault) {
  for (const auto& c : failure_cases) {
    SCOPED_TRACE(std::string("input <") + std::string(c.input) + ">");
    // A default-constructed expected would hold a Url, so this one starts as an error; both
    // branches overwrite it.
    std::expected<Url, ParseError> result = std::unexpected(ParseError{"base did not parse"});
    if (c.base == nullptr) {
      result = parse(c.input);
    } else {
      const auto base = parse(c.base);
      // Without this check a base that failed to parse would be dereferenced in the next
      // statement.
      ASSERT_TRUE(base.has_value());
      result = parse(c.input, &*base);
    }
    // The streamed href is evaluated only when the assertion fails, which is just when result
    // holds a Url to read.
    ASSERT_FALSE(result.has_value()) << "parsed as " << result->href();
    EXPECT_EQ(result.error().message, c.message);
  }
}

// A base text that does not parse fails the whole call: "not a url" has no scheme. With a good
// base, an input starting with a slash replaces the whole base path, so /a/b gives way to /path.
TEST(UrlFailureMessages, BaseGivenAsTextMustParse) {
  const auto result = parse("/path", std::string_view("not a url"));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, errors::relative_without_base);
  EXPECT_EQ(parse("/path", std::string_view("https://example.com/a/b"))->href(), "https://example.com/path");
}

// Port 70000 is above 65535, so the new href is refused, and the URL must still hold the old one
// in full.
TEST(UrlFailureMessages, SetHrefReportsAndKeepsTheUrl) {
  auto url = parse("https://example.com/");
  ASSERT_TRUE(url.has_value());
  const auto result = url->set_href("https://example.com:70000/");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, errors::invalid_port);
  EXPECT_EQ(url->href(), "https://example.com/");
}

}  // namespace
}  // namespace veltrano::url
