/*
 * Fills a dictionary's absent members from its base URL, then processes the given members on top
 * of that. Each given member passes through its own helper, which keeps pattern text nearly as
 * written and hands URL text to the canonicalizers. The protocol must be settled before the port
 * and the pathname, whose handling depends on it. The first refusal ends the work, and no partly
 * filled result is returned.
 */
#include "urlpattern/init.h"

#include "url/url.h"
#include "urlpattern/canonicalize.h"
#include "urlpattern/part_list.h"

namespace veltrano::urlpattern {

namespace {

using Result = std::expected<std::string, TypeError>;

// What a base URL supplies is plain text; inside a pattern it must not be
// read as syntax.
std::string process_base_url_string(std::string_view input, InitType type) {
  // The base path "/a+b" is copied unchanged for a URL but becomes "/a\+b" for a pattern, where a
  // bare plus would be a modifier.
  if (type != InitType::kPattern) return std::string(input);
  return escape_pattern_string(input);
}

// An empty pathname counts as relative, so "" against the base path "/a/b" is joined to "/a/".
// "{/x}" is absolute for a pattern but relative for a URL, where braces are not syntax.
bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::kUrl) return false;
  if (input.size() < 2) return false;
  // An escaped or braced slash starts a pattern just as well.
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

std::string_view strip_leading(std::string_view value, char c) {
  if (!value.empty() && value.front() == c) value.remove_prefix(1);
  return value;
}

Result process_protocol_for_init(std::string_view value, InitType type) {
  if (!value.empty() && value.back() == ':') value.remove_suffix(1);
  if (type == InitType::kPattern) return std::string(value);
  return canonicalize_protocol(value);
}

Result process_username_for_init(std::string_view value, InitType type) {
  if (type == InitType::kPattern) return std::string(value);
  return canonicalize_username(value);
}

Result process_password_for_init(std::string_view value, InitType type) {
  if (type == InitType::kPattern) return std::string(value);
  return canonicalize_password(value);
}

Result process_hostname_for_init(std::string_view value, InitType type) {
  if (type == InitType::kPattern) return std::string(value);
  return canonicalize_hostname(value);
}

Result process_port_for_init(std::string_view port, std::string_view protocol, InitType type) {
  if (type == InitType::kPattern) return std::string(port);
  return canonicalize_port(port, protocol);
}

Result process_pathname_for_init(std::string_view pathname, std::string_view protocol, InitType type) {
  if (type == InitType::kPattern) return std::string(pathname);
  // No protocol at all is taken as the common case, a special scheme.
  if (protocol.empty() || is_special_scheme(protocol)) return canonicalize_pathname(pathname);
  // Reached only with a non-empty protocol that is not special, such as "data".
  return canonicalize_opaque_pathname(pathname);
}

Result process_search_for_init(std::string_view value, InitType type) {
  value = strip_leading(value, '?');
  if (type == InitType::kPattern) return std::string(value);
  return canonicalize_search(value);
}

Result process_hash_for_init(std::string_view value, InitType type) {
  value = strip_leading(value, '#');
  if (type == InitType::kPattern) return std::string(value);
  return canonicalize_hash(value);
}

// Stores a processed member, or keeps the first failure.
bool assign(std::optional<std::string>& member, Result processed, std::optional<TypeError>& error) {
  // A failure leaves the member as it was and fills the error, so callers may dereference the
  // error whenever this returns false.
  if (!processed) {
    error = std::move(processed.error());
    return false;
  }
  member = std::move(*processed);
  return true;
}

}  // namespace

// A later step overwrites an earlier one: empty defaults for a URL, then inherited values, then
// given ones. With a base of path "/a/b" and query "q", a URL that gives only the pathname "c"
// inherits protocol, hostname and port, gets the pathname "/a/c" and keeps its search empty.
std::expected<Init, TypeError> process_init(const Init& init, InitType type) {
  Init result;
  if (type == InitType::kUrl) {
    result = Init{"", "", "", "", "", "", "", "", std::nullopt};
  }

  std::optional<url::Url> base_url;
  if (init.base_url) {
    auto parsed = url::parse(*init.base_url);
    if (!parsed) return std::unexpected(TypeError{"Invalid base URL \"" + *init.base_url + "\""});
    base_url = std::move(*parsed);
    const url::Url& base = *base_url;

    // Each member is inherited only while the dictionary gives nothing at
    // least as specific; a pattern never inherits the credentials.
    const bool has_protocol = init.protocol.has_value();
    // Each flag includes the one before it, so the first given member in the order protocol,
    // hostname, port, pathname, search, hash stops inheritance for itself and for those after it.
    // If only search is given, everything up to the pathname is inherited and the hash is not.
    const bool up_to_hostname = has_protocol || init.hostname;
    const bool up_to_port = up_to_hostname || init.port;
    const bool up_to_pathname = up_to_port || init.pathname;
    const bool up_to_search = up_to_pathname || init.search;
    const bool up_to_hash = up_to_search || init.hash;
    if (!has_protocol) result.protocol = process_base_url_string(base.scheme(), type);
    if (type != InitType::kPattern && !up_to_port && !init.username) {
      result.username = process_base_url_string(base.username_view(), type);
    }
    // A given username also blocks the base's password, while a given password still lets the
    // username be inherited.
    if (type != InitType::kPattern && !up_to_port && !init.username && !init.password) {
      result.password = process_base_url_string(base.password_view(), type);
    }
    if (!up_to_hostname) result.hostname = process_base_url_string(base.hostname_view(), type);
    // A base without a port number gives "", not an absent member. Digits hold no pattern syntax,
    // so they need no escaping.
    if (!up_to_port) result.port = base.port_number() ? std::to_string(*base.port_number()) : std::string();
    if (!up_to_pathname) result.pathname = process_base_url_string(base.pathname_view(), type);
    if (!up_to_search) result.search = process_base_url_string(base.query_view().value_or(""), type);
    if (!up_to_hash) result.hash = process_base_url_string(base.fragment_view().value_or(""), type);
  }

  std::optional<TypeError> error;
  if (init.protocol && !assign(result.protocol, process_protocol_for_init(*init.protocol, type), error)) {
    return std::unexpected(*error);
  }
  if (init.username && !assign(result.username, process_username_for_init(*init.username, type), error)) {
    return std::unexpected(*error);
  }
  if (init.password && !assign(result.password, process_password_for_init(*init.password, type), error)) {
    return std::unexpected(*error);
  }
  if (init.hostname && !assign(result.hostname, process_hostname_for_init(*init.hostname, type), error)) {
    return std::unexpected(*error);
  }
  const std::string protocol = result.protocol.value_or("");
  if (init.port && !assign(result.port, process_port_for_init(*init.port, protocol, type), error)) {
    return std::unexpected(*error);
  }
  if (init.pathname) {
    std::string pathname = *init.pathname;
    // A relative pathname is resolved against the base URL's directory.
    if (base_url && !base_url->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
      // For a pattern the base path is escaped before the join, because the given pathname is
      // already pattern text. Escaping leaves slashes alone, so the cut still falls at the
      // directory's end: "/a/b" with "c" gives "/a/c".
      const std::string base_path = process_base_url_string(base_url->pathname_view(), type);
      const std::size_t slash = base_path.rfind('/');
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    if (!assign(result.pathname, process_pathname_for_init(pathname, protocol, type), error)) {
      return std::unexpected(*error);
    }
  }
  if (init.search && !assign(result.search, process_search_for_init(*init.search, type), error)) {
    return std::unexpected(*error);
  }
  if (init.hash && !assign(result.hash, process_hash_for_init(*init.hash, type), error)) {
    return std::unexpected(*error);
  }
  return result;
}

}  // namespace veltrano::urlpattern
