#include "url/host.h"

#include <unicode/uidna.h>

#include <array>
#include <cstdint>

#include "url/errors.h"
#include "url/ip.h"
#include "url/percent.h"

namespace veltrano::url {

namespace {

constexpr std::uint8_t forbidden_host = 1;
constexpr std::uint8_t forbidden_domain = 2;

constexpr std::array<std::uint8_t, 256> make_host_table() {
  std::array<std::uint8_t, 256> table{};
  for (char c : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17)) table[static_cast<unsigned char>(c)] = forbidden_host | forbidden_domain;
  for (unsigned c = 0; c < 0x20; ++c) table[c] |= forbidden_domain;
  table['%'] |= forbidden_domain;
  table[0x7F] |= forbidden_domain;
  return table;
}

constexpr std::array<std::uint8_t, 256> host_table = make_host_table();

// One UTS #46 processor for the whole program, with the options the URL
// standard sets: CheckBidi and CheckJoiners on, non-transitional, no STD3
// rules (the forbidden code points are checked afterwards instead).
const UIDNA* uts46() {
  static const UIDNA* const processor = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* opened = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                        UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                    &status);
    return U_SUCCESS(status) ? opened : nullptr;
  }();
  return processor;
}

// CheckHyphens and VerifyDnsLength are off, so these findings do not count.
constexpr std::uint32_t ignored_idna_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                              UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                              UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

std::expected<std::string, std::string_view> unicode_to_ascii(std::string_view domain) {
  const UIDNA* processor = uts46();
  if (processor == nullptr || domain.size() > INT32_MAX / 4) return std::unexpected(errors::invalid_domain);
  std::string result(domain.size() * 2 + 64, '\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length = uidna_nameToASCII_UTF8(processor, domain.data(), static_cast<int32_t>(domain.size()),
                                                  result.data(), static_cast<int32_t>(result.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      result.assign(static_cast<std::size_t>(length) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~ignored_idna_errors) != 0) return std::unexpected(errors::invalid_domain);
    result.resize(static_cast<std::size_t>(length));
    return result;
  }
}

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Appends `domain` lower-cased; fails on a forbidden domain code point.
std::expected<void, std::string_view> append_ascii_domain(std::string_view domain, std::string& out) {
  for (char c : domain) {
    const auto byte = static_cast<unsigned char>(c);
    if (host_table[byte] & forbidden_domain) return std::unexpected(errors::forbidden_host_code_point);
    out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte | 0x20) : c);
  }
  return {};
}

// Once the domain is ASCII: an IPv4 address when it ends in a number.
std::expected<void, std::string_view> finish_domain(std::string& out, std::size_t start) {
  const std::string_view domain = std::string_view(out).substr(start);
  if (!ends_in_a_number(domain)) return {};
  const auto ipv4 = parse_ipv4(domain);
  if (!ipv4) return std::unexpected(errors::invalid_ipv4);
  out.resize(start);
  serialize_ipv4(*ipv4, out);
  return {};
}

std::expected<void, std::string_view> parse_opaque_host(std::string_view input, std::string& out) {
  for (char c : input)
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return std::unexpected(errors::forbidden_host_code_point);
  utf8_percent_encode(input, EncodeSet::c0_control, out);
  return {};
}

}  // namespace

bool is_forbidden_host_code_point(unsigned char c) { return host_table[c] & forbidden_host; }
bool is_forbidden_domain_code_point(unsigned char c) { return host_table[c] & forbidden_domain; }

std::expected<std::string, std::string_view> domain_to_ascii(std::string_view domain) {
  std::string result;
  if (is_ascii(domain)) {
    // ASCII domains are only lower-cased, whatever UTS #46 would say of them.
    if (domain.empty()) return std::unexpected(errors::empty_host);
    if (auto appended = append_ascii_domain(domain, result); !appended) return std::unexpected(appended.error());
    return result;
  }
  auto converted = unicode_to_ascii(domain);
  if (!converted) return converted;
  if (converted->empty()) return std::unexpected(errors::empty_host);
  for (char c : *converted)
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::unexpected(errors::forbidden_host_code_point);
  return converted;
}

std::expected<void, std::string_view> parse_host(std::string_view input, bool is_opaque, std::string& out) {
  // 1. An IPv6 address between brackets.
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::unexpected(errors::invalid_ipv6);
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(errors::invalid_ipv6);
    out.push_back('[');
    serialize_ipv6(*address, out);
    out.push_back(']');
    return {};
  }
  // 2. Non-special URLs keep their host as it is, percent-encoded.
  if (is_opaque) return parse_opaque_host(input, out);
  if (input.empty()) return std::unexpected(errors::empty_host);

  // The common case, plain ASCII with nothing to decode, is lower-cased in
  // place. (A forbidden '<' or '>' can still turn valid when followed by a
  // combining mark, so only a plain host fails on one at once.)
  const std::size_t start = out.size();
  out.append(input);
  bool plain = true;
  bool forbidden = false;
  for (std::size_t i = start; i < out.size(); ++i) {
    const auto byte = static_cast<unsigned char>(out[i]);
    if (byte == '%' || byte >= 0x80) {
      plain = false;
      break;
    }
    forbidden = forbidden || (host_table[byte] & forbidden_domain) != 0;
    if (byte >= 'A' && byte <= 'Z') out[i] = static_cast<char>(byte | 0x20);
  }
  if (plain && forbidden) return std::unexpected(errors::forbidden_host_code_point);
  if (plain) return finish_domain(out, start);
  out.resize(start);
  // 4-5. Percent-decode, then read the bytes as UTF-8.
  const std::string decoded = percent_decode(input);
  auto ascii = domain_to_ascii(decoded);
  if (!ascii) return std::unexpected(ascii.error());
  out.append(*ascii);
  return finish_domain(out, start);
}

}  // namespace veltrano::url
