/*
 * Makes random version 4 UUIDs and converts them to and from hyphenated text. to_string and
 * parse_uuid both place hyphens by hyphen_after, which keeps their layouts in step. Output is in
 * upper case, while parsing takes either case and does not check the version or variant bits.
 */
#include "support/uuid.h"

#include "support/random.h"

namespace veltrano::support {
namespace {

constexpr std::string_view hex_digits = "0123456789ABCDEF";

// Byte positions after which the text form has a hyphen.
constexpr bool hyphen_after(std::size_t byte) { return byte == 3 || byte == 5 || byte == 7 || byte == 9; }

std::optional<std::uint8_t> hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace

std::string Uuid::to_string() const {
  std::string text;
  // 32 hex digits and 4 hyphens.
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text += hex_digits[bytes[i] >> 4];
    text += hex_digits[bytes[i] & 0x0F];
    if (hyphen_after(i)) text += '-';
  }
  return text;
}

std::expected<Uuid, std::error_code> random_uuid() {
  Uuid uuid;
  if (auto filled = fill_random(uuid.bytes); !filled) return std::unexpected(filled.error());
  // Only the high four bits are replaced: 0xAB becomes 0x4B. In byte 8 the top two are, so 0xFF
  // becomes 0xBF.
  uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40);  // version 4
  uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);  // variant 10xx
  return uuid;
}

std::optional<Uuid> parse_uuid(std::string_view text) {
  // The exact length is checked first because the loop below indexes text without further bounds
  // checks.
  if (text.size() != 36) return std::nullopt;
  Uuid uuid;
  std::size_t at = 0;
  for (std::size_t i = 0; i < uuid.bytes.size(); ++i) {
    const auto high = hex_value(text[at]);
    const auto low = hex_value(text[at + 1]);
    if (!high || !low) return std::nullopt;
    uuid.bytes[i] = static_cast<std::uint8_t>(*high << 4 | *low);
    at += 2;
    if (hyphen_after(i)) {
      if (text[at] != '-') return std::nullopt;
      ++at;
    }
  }
  return uuid;
}

}  // namespace veltrano::support
