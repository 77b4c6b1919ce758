#pragma once
// Small readers for the texts that arrive in bridge headers and channel
// strings.
#include <cstdint>
#include <optional>
#include <string_view>

namespace veltrano::bridge {

// A decimal unsigned 32-bit number: an optional "+", then one or more ASCII
// digits, with no other characters and no overflow. "+7" reads as 7; "-7",
// "+", "" and "4294967296" read as nothing.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);

// Whether every byte is a tab or visible ASCII (0x20 to 0x7E): the texts a
// header value may be read as.
bool is_visible_ascii(std::string_view text);

// Whether `text` is an HTTP token: one or more of the letters, digits and
// "!#$%&'*+-.^_`|~". Header names, media types and their parameters are.
bool is_http_token(std::string_view text);

}  // namespace veltrano::bridge
