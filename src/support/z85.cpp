/*
 * Turns each group of four bytes into five base-85 digits, written straight into a string sized up
 * front; empty input gives an empty string.
 */
#include "support/z85.h"

namespace veltrano::support {

static_assert(z85_alphabet.size() == 85);

std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) return std::nullopt;
  std::string text(bytes.size() / 4 * 5, '\0');
  for (std::size_t word_at = 0, out = 0; word_at < bytes.size(); word_at += 4, out += 5) {
    std::uint32_t word = 0;
    // The first byte ends up most significant: 0, 0, 1, 0 gives 256, and so "00031".
    for (std::size_t k = 0; k < 4; ++k) word = (word << 8) | bytes[word_at + k];
    // Fill the five digits from the least significant end.
    for (std::size_t digit = 5; digit-- > 0;) {
      text[out + digit] = z85_alphabet[word % 85];
      word /= 85;
    }
  }
  return text;
}

}  // namespace veltrano::support
