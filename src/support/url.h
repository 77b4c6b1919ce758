#pragma once
// WHATWG URL: the basic URL parser, serialisation, origin, and the getters and
// setters of the URL API. Failures carry a short message naming the problem.
//
// NOTE: this header is the contract other modules code against; the
// implementation behind it may change freely.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano::url {

struct ParseError {
  std::string message;
};

class Url {
 public:
  // Getters of the URL API, with the API's punctuation ("https:", "?q", "#f").
  std::string href() const;
  std::string origin() const;
  std::string protocol() const;
  std::string username() const;
  std::string password() const;
  std::string host() const;      // host[:port]
  std::string hostname() const;  // serialised host, "" when there is none
  std::string port() const;      // "" or the decimal port
  std::string pathname() const;
  std::string search() const;
  std::string hash() const;

  // Record-level views used by the shell.
  std::string_view scheme() const { return scheme_; }  // without ':'
  bool has_host() const { return host_.has_value(); }
  std::optional<std::uint16_t> port_number() const { return port_; }
  bool has_opaque_path() const { return opaque_path_; }
  bool is_special() const;

  // Setters of the URL API. Like the API, most ignore values they cannot
  // use; set_href fails instead.
  std::expected<void, ParseError> set_href(std::string_view);
  void set_protocol(std::string_view);
  void set_username(std::string_view);
  void set_password(std::string_view);
  void set_host(std::string_view);
  void set_hostname(std::string_view);
  void set_port(std::string_view);
  void set_pathname(std::string_view);
  void set_search(std::string_view);
  void set_hash(std::string_view);

  friend bool operator==(const Url&, const Url&) = default;

  // The record, as the standard defines it. Public for the parser and its
  // helpers; other code uses the getters above.
  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;  // serialised host
  std::optional<std::uint16_t> port_;
  bool opaque_path_ = false;
  std::vector<std::string> path_;  // one element when opaque
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// The basic URL parser with no state override. `base` may be null.
std::expected<Url, ParseError> parse(std::string_view input, const Url* base = nullptr);

}  // namespace veltrano::url
