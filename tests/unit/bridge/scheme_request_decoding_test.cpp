#include "bridge/scheme_request_decoding.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/json_decode.h"

namespace veltrano::bridge {
namespace {

using nlohmann::json;

platform::SchemeRequest well_formed() {
  return {
      .method = "POST",
      .uri = "ipc://localhost/plugin%3Anotification%7Cnotify",
      .headers = {{"Content-Type", "application/json"},
                  {"Shell-Invoke-Key", "k3y"},
                  {"Origin", "https://veltrano.com"},
                  {"Shell-Callback", "11"},
                  {"Shell-Error", "12"}},
      .body = R"({"options":{}})",
  };
}

void remove_header(platform::SchemeRequest& r, std::string_view name) {
  std::erase_if(r.headers, [&](const platform::Header& h) { return header_name_equals(h.name, name); });
}

void set_header(platform::SchemeRequest& r, std::string_view name, std::string value) {
  remove_header(r, name);
  r.headers.push_back({std::string(name), std::move(value)});
}

using Edit = std::function<void(platform::SchemeRequest&)>;

Edit without(std::string_view name) {
  return [name](platform::SchemeRequest& r) { remove_header(r, name); };
}
Edit with(std::string_view name, std::string value) {
  return [name, value](platform::SchemeRequest& r) { set_header(r, name, value); };
}
Edit both(Edit a, Edit b) {
  return [a, b](platform::SchemeRequest& r) {
    a(r);
    b(r);
  };
}

TEST(SchemeRequestDecoding, RefusesWithTheTextOfTheFirstFailingCheck) {
  struct Case {
    std::string label;
    Edit edit;
    std::string expected;
  };
  const Case cases[] = {
      {"content type without a slash", with("Content-Type", "json"), "unknown content type"},
      {"content type with an empty subtype", with("Content-Type", "application/"), "unknown content type"},
      {"content type checked before the key", both(with("Content-Type", "x y/z"), without("Shell-Invoke-Key")),
       "unknown content type"},
      {"no invoke key", without("Shell-Invoke-Key"), "missing Shell-Invoke-Key header"},
      {"key and origin both missing", both(without("Shell-Invoke-Key"), without("Origin")),
       "missing Shell-Invoke-Key header"},
      {"invoke key with a control byte", with("Shell-Invoke-Key", "k\x01y"),
       "Shell invoke key header value must be a string"},
      {"invoke key with a non-ASCII byte", with("Shell-Invoke-Key", "k\xc3\xa9y"),
       "Shell invoke key header value must be a string"},
      {"no origin", without("Origin"), "missing Origin header"},
      {"origin not ASCII", with("Origin", "https://v\xc3\xa9ltrano.com"), "Origin header value must be a string"},
      {"origin not a URL", with("Origin", "veltrano.com"), "Origin header is not a valid URL"},
      {"opaque origin", with("Origin", "null"), "Origin header is not a valid URL"},
      {"no callback", without("Shell-Callback"), "missing Shell-Callback header"},
      {"callback with a DEL byte", with("Shell-Callback", "1\x7f"), "Shell callback header value must be a string"},
      {"negative callback", with("Shell-Callback", "-7"), "Shell callback header value must be a numeric string"},
      {"lone plus", with("Shell-Callback", "+"), "Shell callback header value must be a numeric string"},
      {"callback overflows u32", with("Shell-Callback", "4294967296"),
       "Shell callback header value must be a numeric string"},
      {"empty callback", with("Shell-Callback", ""), "Shell callback header value must be a numeric string"},
      {"callback with spaces", with("Shell-Callback", " 7"), "Shell callback header value must be a numeric string"},
      {"hex callback", with("Shell-Callback", "0x7"), "Shell callback header value must be a numeric string"},
      {"no error id", without("Shell-Error"), "missing Shell-Error header"},
      {"error id with a tab is text but not numeric", with("Shell-Error", "\t1"),
       "Shell error header value must be a numeric string"},
      {"error id not text", with("Shell-Error", "\x1b"), "Shell error header value must be a string"},
      {"error id overflows", with("Shell-Error", "99999999999"), "Shell error header value must be a numeric string"},
      {"callback checked before error", both(without("Shell-Callback"), without("Shell-Error")),
       "missing Shell-Callback header"},
      {"text/xml", with("Content-Type", "text/xml"), "content type text/xml is not implemented"},
      {"text/plain with a charset", with("Content-Type", "Text/Plain; Charset=\"utf-8\""),
       "content type text/plain;charset=utf-8 is not implemented"},
  };
  for (const Case& c : cases) {
    auto request = well_formed();
    c.edit(request);
    auto decoded = decode_scheme_request(request);
    ASSERT_FALSE(decoded) << c.label;
    EXPECT_EQ(decoded.error(), c.expected) << c.label;
  }
}

TEST(SchemeRequestDecoding, ReadsAWellFormedRequest) {
  auto decoded = decode_scheme_request(well_formed());
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->command, "plugin:notification|notify");
  EXPECT_EQ(decoded->callback, 11u);
  EXPECT_EQ(decoded->error, 12u);
  EXPECT_EQ(decoded->caller.href(), "https://veltrano.com/");
  EXPECT_EQ(decoded->invoke_key, "k3y");
  EXPECT_EQ(std::get<json>(decoded->body), json::parse(R"({"options":{}})"));
  EXPECT_EQ(decoded->headers.find("shell-callback"), "11");
  EXPECT_EQ(decoded->headers.entries().size(), 5u);
}

TEST(SchemeRequestDecoding, ReadsIdsWithAPlusAndUpToTheLargestU32) {
  const std::pair<std::string, std::uint32_t> cases[] = {
      {"+7", 7}, {"007", 7}, {"0", 0}, {"4294967295", 4294967295u}};
  for (const auto& [text, id] : cases) {
    auto request = well_formed();
    set_header(request, "Shell-Callback", text);
    set_header(request, "Shell-Error", text);
    auto decoded = decode_scheme_request(request);
    ASSERT_TRUE(decoded) << text << ": " << decoded.error();
    EXPECT_EQ(decoded->callback, id) << text;
    EXPECT_EQ(decoded->error, id) << text;
  }
}

TEST(SchemeRequestDecoding, ReadsTheBodyByMediaType) {
  struct Case {
    std::string label;
    std::optional<std::string> content_type;
    std::string body;
    RequestBody expected;
  };
  const Case cases[] = {
      {"empty JSON body", "application/json", "", json::object()},
      {"JSON array", "application/json", "[1,\"a\"]", json::array({1, "a"})},
      {"JSON with a charset", "application/json; charset=utf-8", "true", json(true)},
      {"upper-case media type", "Application/JSON", "null", json(nullptr)},
      {"bytes", "application/octet-stream", std::string("\x00\xff", 2), RawBytes{std::string("\x00\xff", 2)}},
      {"empty bytes", "application/octet-stream", "", RawBytes{""}},
      {"no content type", std::nullopt, "{}", RawBytes{"{}"}},
      {"content type that is not text", "application/json\xc2\xa0", "{}", RawBytes{"{}"}},
  };
  for (const Case& c : cases) {
    auto request = well_formed();
    remove_header(request, "Content-Type");
    if (c.content_type) request.headers.push_back({"Content-Type", *c.content_type});
    request.body = c.body;
    auto decoded = decode_scheme_request(request);
    ASSERT_TRUE(decoded) << c.label << ": " << decoded.error();
    EXPECT_EQ(decoded->body, c.expected) << c.label;
  }
}

TEST(SchemeRequestDecoding, ReportsTheJsonReadersMessageForABadBody) {
  auto request = well_formed();
  request.body = "{\"a\":";
  auto decoded = decode_scheme_request(request);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error(), json_decode::parse("{\"a\":").error());
  EXPECT_NE(decoded.error().find("line 1"), std::string::npos) << decoded.error();
}

TEST(SchemeRequestDecoding, RefusesDeeplyNestedBodiesWithoutExhaustingTheStack) {
  auto request = well_formed();
  request.body = std::string(200000, '[') + std::string(200000, ']');
  auto decoded = decode_scheme_request(request);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error(), "recursion limit exceeded");
}

TEST(SchemeRequestDecoding, TakesTheCommandFromThePercentDecodedPath) {
  const std::pair<std::string, std::string> cases[] = {
      {"ipc://localhost/plugin%3Anotification%7Cnotify", "plugin:notification|notify"},
      {"ipc://localhost/plugin:opener|open_url", "plugin:opener|open_url"},
      {"ipc://localhost/hello?x=1#f", "hello"},
      {"ipc://localhost/a%2Fb", "a/b"},
      {"ipc://localhost/caf%C3%A9", "caf\xc3\xa9"},
      {"ipc://localhost/bad%FFbyte", "bad\xef\xbf\xbd" "byte"},
      {"ipc://localhost/100%", "100%"},
      {"ipc://localhost", ""},
      {"ipc://localhost/", ""},
      {"/plugin%3Aa%7Cb", "plugin:a|b"},
  };
  for (const auto& [uri, command] : cases) EXPECT_EQ(command_from_uri(uri), command) << uri;
}

}  // namespace
}  // namespace veltrano::bridge
