#pragma once
// The host parser: domains (with IDNA through ICU), IPv4, IPv6 and opaque
// hosts, and the domain-to-ASCII step on its own.
#include <expected>
#include <string>
#include <string_view>

namespace veltrano::url {

// Parses `input` as a host and appends its serialisation to `out`. Opaque
// hosts are those of non-special URLs. On failure `out` may hold a partial
// result; the error is one of the texts in url_errors.h.
std::expected<void, std::string_view> parse_host(std::string_view input, bool is_opaque, std::string& out);

// The domain parser, not strict: lower-cases an ASCII domain, sends any
// other through UTS #46 ToASCII, and refuses an empty result or one with a
// forbidden domain code point.
std::expected<std::string, std::string_view> domain_to_ascii(std::string_view domain);

bool is_forbidden_host_code_point(unsigned char c);
bool is_forbidden_domain_code_point(unsigned char c);

}  // namespace veltrano::url
