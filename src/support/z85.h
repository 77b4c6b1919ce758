#pragma once
// Z85, the printable encoding of ZeroMQ RFC 32: every four bytes, read as a
// big-endian 32-bit word, become five characters of an 85-letter alphabet,
// most significant first.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veltrano::support {

// The 85 characters, in digit order.
inline constexpr std::string_view z85_alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// The encoding of `bytes`, 5/4 as long; nothing when the length is not a
// multiple of four, which Z85 cannot encode.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace veltrano::support
