#pragma once
// The small part of HTTP/1.1 the home server speaks: request heads in, the
// three request-target forms a proxy receives, response heads out.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrano::tools {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RequestHead {
  std::string method;
  std::string target;
  std::string version;  // "HTTP/1.0" or "HTTP/1.1"
  HeaderList headers;   // names lower-cased, values without surrounding blanks

  // The first field with that (lower-case) name.
  std::optional<std::string_view> header(std::string_view name) const;
  // True when a comma-separated field of that name lists `token` (any case).
  bool header_has_token(std::string_view name, std::string_view token) const;
};

// Parses a request line and its header fields: `text` runs up to, not
// including, the blank line. Lines may end in CRLF or a bare LF.
std::expected<RequestHead, std::string> parse_request_head(std::string_view text);

// host[:port], as in a CONNECT target or a Host field. The host is
// lower-cased, without a trailing dot.
struct Authority {
  std::string host;
  std::optional<std::uint16_t> port;

  std::string text() const;  // host, then ":port" when there is one
};
std::expected<Authority, std::string> parse_authority(std::string_view text);

// An absolute-form target ("http://host[:port]/path?query") as a plain proxy
// receives it, or the origin-form ("/path?query") of a request that names its
// host elsewhere.
struct RequestTarget {
  std::string scheme;  // "http" or "https", lower case; empty for origin-form
  std::optional<Authority> authority;
  std::string path;   // still percent-encoded, starts with '/'
  std::string query;  // without '?'; empty when there is none
};
std::expected<RequestTarget, std::string> parse_request_target(std::string_view target);

std::string_view reason_phrase(int status);

// "HTTP/1.1 <status> <reason>", the fields, and the blank line.
std::string serialize_response_head(int status, const HeaderList& headers);

}  // namespace veltrano::tools
