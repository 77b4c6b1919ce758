#pragma once
// Percent-encode sets and the UTF-8 percent-encoding and percent-decoding of
// the URL standard.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace veltrano::url {

// Each set includes the ones above it, except that `query` and `fragment`
// are siblings (the query set leaves '`' alone, the fragment set leaves '#').
enum class EncodeSet : std::uint8_t {
  c0_control = 1 << 0,
  fragment = 1 << 1,
  query = 1 << 2,
  special_query = 1 << 3,
  path = 1 << 4,
  userinfo = 1 << 5,
  component = 1 << 6,
  form_urlencoded = 1 << 7,
};

namespace detail {
// For every byte, the sets that contain it. Bytes from 0x80 up are in all sets.
extern const std::array<std::uint8_t, 256> encode_set_table;
}  // namespace detail

inline bool in_encode_set(unsigned char byte, EncodeSet set) {
  return (detail::encode_set_table[byte] & static_cast<std::uint8_t>(set)) != 0;
}

// Appends `input` to `out`, percent-encoding the bytes in `set`. `input` is
// meant to be UTF-8; an ill-formed sequence is encoded as U+FFFD would be,
// just as the text would have read once decoded.
void utf8_percent_encode(std::string_view input, EncodeSet set, std::string& out);

// True when encoding `input` with `set` would change it.
bool needs_percent_encoding(std::string_view input, EncodeSet set);

// Percent-decoding of a byte sequence: "%41" becomes "A"; a '%' not followed
// by two hex digits stays as it is.
std::string percent_decode(std::string_view input);

inline bool is_ascii_hex_digit(unsigned char c) {
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

inline unsigned hex_value(unsigned char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

}  // namespace veltrano::url
