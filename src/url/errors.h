#pragma once
// The texts of URL parse failures, one per kind of fault. Pages can see them,
// so they are short, lower-case and name what was wrong.
#include <string_view>

namespace veltrano::url::errors {

inline constexpr std::string_view relative_without_base = "relative URL without a base";
inline constexpr std::string_view relative_with_opaque_base = "relative URL with an opaque-path base";
inline constexpr std::string_view empty_host = "empty host";
inline constexpr std::string_view invalid_port = "invalid port number";
inline constexpr std::string_view invalid_ipv4 = "invalid IPv4 address";
inline constexpr std::string_view invalid_ipv6 = "invalid IPv6 address";
inline constexpr std::string_view forbidden_host_code_point = "forbidden host code point";
inline constexpr std::string_view invalid_domain = "invalid international domain name";
inline constexpr std::string_view too_long = "URL too long";

}  // namespace veltrano::url::errors
