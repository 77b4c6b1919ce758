#pragma once
// WHATWG URL: the basic URL parser, serialisation, origin, and the getters and
// setters of the URL API. Failures carry a short message naming the problem
// (the texts are in url/errors.h).
//
// A Url keeps its serialisation in one buffer and records where each
// component starts, so href() and the other getters are slices of it:
//
//   scheme ":" ["//" [username [":" password] "@"] host [":" port]] ["/."] path ["?" query] ["#" fragment]
//
// NOTE: this header is the contract other modules code against; the
// implementation behind it may change freely.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace veltrano::url {

struct ParseError {
  std::string message;
};

namespace detail {
class Parser;
}

// The special schemes, plus one value for every other scheme.
enum class SchemeKind : std::uint8_t { other, http, https, ws, wss, ftp, file };

class Url {
 public:
  // The initial URL record: empty scheme, null host, empty path ("href" is ":").
  Url() = default;

  // Getters of the URL API, with the API's punctuation ("https:", "?q", "#f").
  std::string href() const { return href_; }
  std::string origin() const;
  std::string protocol() const { return std::string(href_view().substr(0, scheme_end_ + 1)); }
  std::string username() const { return std::string(username_view()); }
  std::string password() const { return std::string(password_view()); }
  std::string host() const;      // host[:port]
  std::string hostname() const { return std::string(hostname_view()); }  // serialised host, "" when there is none
  std::string port() const;      // "" or the decimal port
  std::string pathname() const { return std::string(pathname_view()); }
  std::string search() const;
  std::string hash() const;

  // The same texts without copies; valid until the Url changes.
  std::string_view href_view() const { return href_; }
  std::string_view username_view() const;
  std::string_view password_view() const;
  std::string_view hostname_view() const;
  std::string_view pathname_view() const;
  // The query and fragment without '?' / '#'; nullopt when null.
  std::optional<std::string_view> query_view() const;
  std::optional<std::string_view> fragment_view() const;

  // Record-level views used by the shell.
  std::string_view scheme() const { return href_view().substr(0, scheme_end_); }  // without ':'
  bool has_host() const { return has_host_; }
  std::optional<std::uint16_t> port_number() const { return port_; }
  bool has_opaque_path() const { return opaque_path_; }
  bool is_special() const { return scheme_kind_ != SchemeKind::other; }
  SchemeKind scheme_kind() const { return scheme_kind_; }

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

 private:
  friend class detail::Parser;

  // Edits of the record that keep the buffer and the offsets in step. Each
  // replaces one component in place and moves the components behind it.
  // `first_moved` is the first offset, counted in buffer order from
  // scheme_end_, that moves with the text behind `end`.
  enum class CopyUpTo : std::uint8_t { authority, path, query };
  void replace_range(std::size_t begin, std::size_t end, std::string_view text, int first_moved);
  void set_scheme_text(std::string_view scheme);
  // Adds the "//" that a host needs, marking the host present (and empty).
  void ensure_authority();
  void set_credentials(std::string_view username, std::string_view password);
  void set_host_text(std::string_view serialised_host);
  void set_port_value(std::optional<std::uint16_t> port);
  void set_query_null();
  void set_fragment_null();
  // Puts "/." before a path that would otherwise read as an authority
  // ("sc:/.//x"), and takes it away when no longer needed.
  void update_path_dot_prefix();
  // Takes base's text up to the end of its authority, path or query.
  void copy_prefix_from(const Url& base, CopyUpTo what);
  bool cannot_have_credentials_or_port() const;

  std::string href_ = ":";
  std::size_t scheme_end_ = 0;       // the ':' after the scheme
  std::size_t username_begin_ = 1;   // after "//" when there is a host
  std::size_t username_end_ = 1;     // then ":" password and "@" when present
  std::size_t host_begin_ = 1;
  std::size_t host_end_ = 1;         // then ":" port, or "/." when there is no host
  std::size_t path_begin_ = 1;
  std::size_t query_begin_ = 1;      // the '?' when there is a query, else the end of the path
  std::size_t fragment_begin_ = 1;   // the '#' when there is a fragment, else the end
  std::optional<std::uint16_t> port_;
  SchemeKind scheme_kind_ = SchemeKind::other;
  bool has_host_ = false;
  bool opaque_path_ = false;
  bool has_query_ = false;
  bool has_fragment_ = false;
};

// The basic URL parser with no state override. `base` may be null.
std::expected<Url, ParseError> parse(std::string_view input, const Url* base = nullptr);

// Parses `input` against `base` given as text, as the URL constructor does:
// a base that fails to parse is a failure.
std::expected<Url, ParseError> parse(std::string_view input, std::string_view base);

}  // namespace veltrano::url
