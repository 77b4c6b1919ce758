#include "urlpattern/canonicalize.h"

#include <algorithm>
#include <array>
#include <utility>

#include "url/url.h"

namespace veltrano::urlpattern {

namespace {

TypeError invalid(std::string_view what, std::string_view value) {
  return {"Invalid " + std::string(what) + " \"" + std::string(value) + "\""};
}

// The standard's "dummy URL", parsed once. Some canonicalisations run
// twice, on two dummies that differ only in the value being set, because
// the URL setters ignore input they cannot use instead of failing: a value
// that changes neither dummy was refused.
const url::Url& dummy_url(int which = 0) {
  static const std::array<url::Url, 2> dummies = {
      *url::parse("https://dummy.invalid/"),
      *url::parse("https://other-dummy.invalid/"),
  };
  return dummies[which];
}

// A dummy URL with the given scheme and port. "file" URLs take no port and
// "" is no scheme at all; like any other scheme without a default port,
// both are stood in for by a non-special scheme.
// NOTE: without a protocol the standard's https dummy would turn "443" into
// "" even in a protocol-less port pattern such as "443*"; the shared tests
// (and browsers) keep such ports, so no scheme's default applies then.
url::Url dummy_url_with_port(std::optional<std::string_view> scheme, int port) {
  std::string text = scheme ? std::string(*scheme) : std::string();
  if (text.empty() || text == "file") text = "x-dummy";
  text += "://dummy.invalid:" + std::to_string(port) + "/";
  auto parsed = url::parse(text);
  if (!parsed) parsed = url::parse("x-dummy://dummy.invalid:" + std::to_string(port) + "/");
  return *parsed;
}

std::string without_first(std::string text) {
  if (!text.empty()) text.erase(0, 1);
  return text;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  return std::find(kSpecialSchemes.begin(), kSpecialSchemes.end(), scheme) != kSpecialSchemes.end();
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::expected<std::string, TypeError> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  // The scheme of a whole dummy URL: the protocol setter would refuse
  // switching between special and other schemes, which a pattern may do.
  const auto parsed = url::parse(std::string(value) + "://dummy.invalid/");
  if (!parsed) return std::unexpected(invalid("protocol", value));
  return std::string(parsed->scheme());
}

std::expected<std::string, TypeError> canonicalize_username(std::string_view value) {
  if (value.empty()) return std::string();
  url::Url dummy = dummy_url();
  dummy.set_username(value);
  return dummy.username();
}

std::expected<std::string, TypeError> canonicalize_password(std::string_view value) {
  if (value.empty()) return std::string();
  url::Url dummy = dummy_url();
  dummy.set_password(value);
  return dummy.password();
}

std::expected<std::string, TypeError> canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  // The hostname setter is the URL parser's host state with a state
  // override, which is what this canonicalisation runs.
  url::Url first = dummy_url(0);
  url::Url second = dummy_url(1);
  first.set_hostname(value);
  second.set_hostname(value);
  if (first.hostname_view() == dummy_url(0).hostname_view() &&
      second.hostname_view() == dummy_url(1).hostname_view()) {
    return std::unexpected(invalid("hostname", value));
  }
  return first.hostname();
}

std::expected<std::string, TypeError> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '[' && c != ']' && c != ':') return std::unexpected(invalid("IPv6 hostname", value));
    result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return result;
}

namespace {

std::expected<std::string, TypeError> canonicalize_port_with(std::string_view value,
                                                             std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  url::Url first = dummy_url_with_port(protocol, 1);
  url::Url second = dummy_url_with_port(protocol, 2);
  first.set_port(value);
  second.set_port(value);
  if (first.port_number() == std::optional<std::uint16_t>(1) &&
      second.port_number() == std::optional<std::uint16_t>(2)) {
    return std::unexpected(invalid("port", value));
  }
  const auto port = first.port_number();
  return port ? std::to_string(*port) : std::string();
}

}  // namespace

std::expected<std::string, TypeError> canonicalize_port(std::string_view value) {
  return canonicalize_port_with(value, std::nullopt);
}

std::expected<std::string, TypeError> canonicalize_port(std::string_view value, std::string_view protocol) {
  return canonicalize_port_with(value, protocol);
}

std::expected<std::string, TypeError> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // The URL parser would put a "/" in front of a relative piece, and read a
  // leading "." as a dot segment; "/-" in front avoids both and is cut off
  // afterwards.
  const bool leading_slash = value.front() == '/';
  std::string modified = leading_slash ? "" : "/-";
  modified += value;
  url::Url dummy = dummy_url();
  dummy.set_pathname(modified);
  std::string result = dummy.pathname();
  if (!leading_slash) result.erase(0, std::min<std::size_t>(2, result.size()));
  return result;
}

std::expected<std::string, TypeError> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // No setter reaches the opaque-path state, so a whole URL is parsed whose
  // opaque path is "x" + value. The "y" after the value keeps trailing
  // spaces and controls from being trimmed as the ends of a URL are; it
  // lands in the path unless a "?" or "#" ended the path before it.
  const auto parsed = url::parse("a:x" + std::string(value) + "y");
  if (!parsed) return std::unexpected(invalid("pathname", value));
  std::string path = without_first(parsed->pathname());
  if (!parsed->query_view() && !parsed->fragment_view() && !path.empty()) path.pop_back();
  return path;
}

std::expected<std::string, TypeError> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  // The setter drops one leading "?"; the one put in front keeps a "?" that
  // belongs to the value.
  url::Url dummy = dummy_url();
  dummy.set_search("?" + std::string(value));
  return std::string(dummy.query_view().value_or(""));
}

std::expected<std::string, TypeError> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  url::Url dummy = dummy_url();
  dummy.set_hash("#" + std::string(value));
  return std::string(dummy.fragment_view().value_or(""));
}

}  // namespace veltrano::urlpattern
