#pragma once
// Canonicalising pattern text and match input the way the URL parser
// canonicalises each URL component (percent-encoding, IDNA for hosts, default
// ports dropped...). Each function also serves as the encoding callback that
// the pattern parser applies to the literal text of its component.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "urlpattern/error.h"

namespace veltrano::urlpattern {

inline constexpr std::array<std::string_view, 6> kSpecialSchemes = {"ftp", "file", "http",
                                                                    "https", "ws", "wss"};

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

std::expected<std::string, TypeError> canonicalize_protocol(std::string_view value);
std::expected<std::string, TypeError> canonicalize_username(std::string_view value);
std::expected<std::string, TypeError> canonicalize_password(std::string_view value);
std::expected<std::string, TypeError> canonicalize_hostname(std::string_view value);
std::expected<std::string, TypeError> canonicalize_ipv6_hostname(std::string_view value);
// A port on its own, as in a pattern; a default port stays.
std::expected<std::string, TypeError> canonicalize_port(std::string_view value);
// A port of a URL with the given scheme: that scheme's default port becomes "".
std::expected<std::string, TypeError> canonicalize_port(std::string_view value, std::string_view protocol);
std::expected<std::string, TypeError> canonicalize_pathname(std::string_view value);
std::expected<std::string, TypeError> canonicalize_opaque_pathname(std::string_view value);
std::expected<std::string, TypeError> canonicalize_search(std::string_view value);
std::expected<std::string, TypeError> canonicalize_hash(std::string_view value);

}  // namespace veltrano::urlpattern
