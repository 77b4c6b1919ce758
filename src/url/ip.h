#pragma once
// IPv4 and IPv6 hosts: the URL standard's parsers (with all the legacy
// number forms of IPv4) and serialisers.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrano::url {

using Ipv6Address = std::array<std::uint16_t, 8>;

// True when the last label of a domain (ignoring one trailing dot) is a
// number, in which case the domain must parse as an IPv4 address.
bool ends_in_a_number(std::string_view ascii_domain);

std::optional<std::uint32_t> parse_ipv4(std::string_view input);
void serialize_ipv4(std::uint32_t address, std::string& out);

// `input` is the text between the brackets.
std::optional<Ipv6Address> parse_ipv6(std::string_view input);
// Without the brackets; the longest run of zero pieces becomes "::".
void serialize_ipv6(const Ipv6Address& address, std::string& out);

}  // namespace veltrano::url
