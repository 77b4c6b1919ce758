/*
 * Turns the text of a request head into checked, owned strings, and a status with fields back into
 * response text. The steps nest: a request line and its fields are parsed first, then the target
 * they carry, and an absolute target hands its host part to the authority parser. Parsing walks
 * string views over the caller's text and copies what it keeps, so results may outlive that text.
 * The first malformed piece ends parsing with a short reason, which the connection code sends as
 * the body of its 400 answer. No state is shared between calls.
 */
#include "home_http.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace veltrano::tools {
namespace {

bool is_token_char(unsigned char c) {
  constexpr std::string_view punctuation = "!#$%&'*+-.^_`|~";
  // Setting bit 0x20 folds upper case onto lower, so 'A' (0x41) tests as 'a' (0x61). Bytes from
  // 0x80 up stay above 'z' and are refused.
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
         punctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_token(std::string_view s) {
  // The empty check is needed because all_of is true for an empty range.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return is_token_char(c); });
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  }
  return out;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && lower(a) == lower(b);
}

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits off the next line, dropping its CRLF or LF.
std::string_view next_line(std::string_view& rest) {
  const auto end = rest.find('\n');
  // Without a line break, end is npos: the line takes all that is left and rest becomes empty,
  // which ends the field loop in parse_request_head.
  std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool has_control_char(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // The unsigned cast keeps bytes from 0x80 up out of the first test, so they pass. A CR in
    // mid-line is caught here, since next_line drops just one at the end.
    return (u < 0x20 && c != '\t') || u == 0x7f;
  });
}

bool is_host_char(char c) {
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '-' || c == '.' ||
         c == '_';
}

}  // namespace

std::optional<std::string_view> RequestHead::header(std::string_view name) const {
  for (const auto& [field, value] : headers) {
    // An exact comparison is enough because parse_request_head stores names in lower case. The
    // returned view points into this head and must not outlive it.
    if (field == name) return value;
  }
  return std::nullopt;
}

bool RequestHead::header_has_token(std::string_view name, std::string_view token) const {
  for (const auto& [field, value] : headers) {
    // Goes on past the first match, because a list may be spread over several fields of the same
    // name. "keep-alive, Close" is cut at the comma, trimmed, and matches "close".
    if (field != name) continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      if (equals_ignoring_case(trim(rest.substr(0, comma)), token)) return true;
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
  }
  return false;
}

std::expected<RequestHead, std::string> parse_request_head(std::string_view text) {
  RequestHead head;
  std::string_view rest = text;
  const std::string_view line = next_line(rest);

  // method SP request-target SP HTTP-version, single spaces only.
  const auto first_space = line.find(' ');
  // A missing first space is passed on as npos, so one check covers both. A doubled space gives an
  // empty target, and a third space ends up in the version; both are refused below.
  const auto second_space = first_space == std::string_view::npos ? first_space : line.find(' ', first_space + 1);
  if (second_space == std::string_view::npos) return std::unexpected("malformed request line");
  head.method = line.substr(0, first_space);
  head.target = line.substr(first_space + 1, second_space - first_space - 1);
  head.version = line.substr(second_space + 1);
  if (!is_token(head.method)) return std::unexpected("malformed method");
  if (head.target.empty() || head.target.find_first_of(" \t") != std::string::npos || has_control_char(head.target)) {
    return std::unexpected("malformed request target");
  }
  if (head.version != "HTTP/1.1" && head.version != "HTTP/1.0") return std::unexpected("unsupported HTTP version");

  while (!rest.empty()) {
    const std::string_view field = next_line(rest);
    if (field.empty()) continue;  // a trailing line break of the head
    // Folded continuation lines are obsolete; a proxy must refuse them.
    if (field.front() == ' ' || field.front() == '\t') return std::unexpected("folded header field");
    const auto colon = field.find(':');
    // The token check also refuses an empty name and a blank before the colon, as in "Host : a".
    if (colon == std::string_view::npos || !is_token(field.substr(0, colon))) {
      return std::unexpected("malformed header field");
    }
    const std::string_view value = trim(field.substr(colon + 1));
    if (has_control_char(value)) return std::unexpected("malformed header field");
    head.headers.emplace_back(lower(field.substr(0, colon)), std::string(value));
  }
  return head;
}

std::string Authority::text() const {
  return port ? host + ":" + std::to_string(*port) : host;
}

std::expected<Authority, std::string> parse_authority(std::string_view text) {
  Authority authority;
  std::string_view host = text;
  std::string_view port;
  if (host.starts_with('[')) {
    // An IPv6 literal: never ours, but still a well-formed authority.
    const auto close = host.find(']');
    if (close == std::string_view::npos) return std::unexpected("malformed host");
    port = host.substr(close + 1);
    // The brackets stay part of the host, so "[::1]:80" gives host "[::1]" and port "80", and
    // text() joins them back unambiguously.
    host = host.substr(0, close + 1);
    if (!port.empty() && !port.starts_with(':')) return std::unexpected("malformed host");
    if (!port.empty()) port.remove_prefix(1);
  } else {
    // Splits at the last colon; in "a:b:80" the host is then "a:b", which fails the character
    // check.
    const auto colon = host.rfind(':');
    if (colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
    }
    // Done before the empty check, so a lone "." is refused as well.
    if (host.ends_with('.')) host.remove_suffix(1);
    if (host.empty() || !std::all_of(host.begin(), host.end(), is_host_char)) {
      return std::unexpected("malformed host");
    }
  }
  authority.host = lower(host);
  // The port view is empty for both "host" and "host:". Looking at the end of the whole text tells
  // them apart, so the second is refused instead of passing as having no port.
  if (!port.empty() || text.ends_with(':')) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The end check refuses trailing characters, as in "80x", and the range check makes the
    // narrowing to 16 bits below lossless.
    if (port.empty() || error != std::errc{} || end != port.data() + port.size() || value == 0 || value > 65535) {
      return std::unexpected("malformed port");
    }
    authority.port = static_cast<std::uint16_t>(value);
  }
  return authority;
}

std::expected<RequestTarget, std::string> parse_request_target(std::string_view target) {
  RequestTarget result;
  std::string_view rest = target;
  if (!rest.starts_with('/')) {
    // Without a leading slash only the absolute form is left, so "*" and a bare "host:443" are
    // refused. CONNECT targets go to parse_authority instead.
    const auto separator = rest.find("://");
    if (separator == std::string_view::npos) return std::unexpected("malformed request target");
    result.scheme = lower(rest.substr(0, separator));
    if (result.scheme != "http" && result.scheme != "https") return std::unexpected("unsupported scheme");
    rest.remove_prefix(separator + 3);
    // The authority may be the whole remainder; min turns npos into its length, which keeps
    // remove_prefix below in range.
    const auto authority_end = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, authority_end);
    // Credentials have no meaning here; only the host decides what is served.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    auto parsed = parse_authority(authority);
    if (!parsed) return std::unexpected(parsed.error());
    result.authority = std::move(*parsed);
    rest.remove_prefix(authority_end);
  }
  // The fragment goes first, so a '?' behind '#' starts no query: "/a#b?c" is path "/a" with an
  // empty query.
  rest = rest.substr(0, rest.find('#'));
  const auto question = rest.find('?');
  result.path = rest.substr(0, question);
  if (question != std::string_view::npos) result.query = rest.substr(question + 1);
  if (result.path.empty()) result.path = "/";
  if (!result.path.starts_with('/')) return std::unexpected("malformed request target");
  return result;
}

std::string_view reason_phrase(int status) {
  // The array size is written out: adding a status means raising it too, or the initializer no
  // longer compiles.
  static constexpr std::array<std::pair<int, std::string_view>, 15> phrases{{
      {200, "OK"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {408, "Request Timeout"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
  }};
  for (const auto& [code, phrase] : phrases) {
    if (code == status) return phrase;
  }
  return "Unknown";
}

std::string serialize_response_head(int status, const HeaderList& headers) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason_phrase(status)) + "\r\n";
  // Fields keep their list order, and repeated names stay separate lines. The blank line after
  // them ends the head, so a caller can append the body directly.
  for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
  out += "\r\n";
  return out;
}

}  // namespace veltrano::tools
