/*
 * Turns numeric hosts into integers and back. ends_in_a_number decides whether a domain has to be
 * an address; parse_ipv4 then splits it at the dots, reads the parts with parse_ipv4_number and
 * adds them up into 32 bits. parse_ipv6 fills eight 16-bit pieces from the left and afterwards
 * moves those behind a "::" to the end. The parsers answer bad text with an empty optional, and
 * the serialisers append to the caller's string without clearing it.
 */
#include "url/ip.h"

#include <cstddef>

#include "url/percent.h"

namespace veltrano::url {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

struct Ipv4Number {
  std::uint64_t value = 0;  // saturates above 2^32, which fails any part anyway
};

// The IPv4 number parser: decimal, "0x" hexadecimal or "0" octal. Its
// validation-error flag is not needed here.
std::optional<Ipv4Number> parse_ipv4_number(std::string_view input) {
  // An empty part, as between the dots of "1..2", is no number.
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  Ipv4Number number;
  // "0x" alone is zero.
  for (char c : input) {
    unsigned digit;
    if (radix == 16) {
      if (!is_ascii_hex_digit(static_cast<unsigned char>(c))) return std::nullopt;
      digit = hex_value(static_cast<unsigned char>(c));
    } else {
      // '0' + radix is the first character past the digits: '8' for octal, so "010" is 8 and "08"
      // fails. A single "0" has no prefix to strip and stays decimal.
      if (c < '0' || c >= static_cast<char>('0' + radix)) return std::nullopt;
      digit = static_cast<unsigned>(c - '0');
    }
    number.value = number.value * radix + digit;
    // Holding the value at 2^32 keeps long digit strings from wrapping: the next step reaches at
    // most 2^32 * 16 + 15, far below 2^64.
    if (number.value > 0xFFFFFFFFull) number.value = 0x100000000ull;
  }
  return number;
}

}  // namespace

bool ends_in_a_number(std::string_view input) {
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  const std::size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && is_ascii_digit(c);
  // "09" counts here although it is no octal number, so a host such as "a.09" fails as an address
  // instead of passing as a name.
  if (all_digits) return true;
  // Otherwise only a hexadecimal number ("0x", "0x1F") counts.
  return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
         parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  // 1-2. Split on '.', dropping one empty last part.
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = input.find('.', start);
    const std::string_view part = input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // 4. More than four parts fail.
    if (count == 4) return std::nullopt;
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers[count++] = number->value;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // 7-8. Every part but the last is one byte; the last fills what remains.
  for (std::size_t i = 0; i + 1 < count; ++i)
    if (numbers[i] > 255) return std::nullopt;
  // With count parts the last one has 5 - count bytes: "1.2.3" allows up to 65535 in its last part
  // and yields 1.2.0.3. A saturated 2^32 fails even the one-part limit.
  const std::uint64_t limit = 1ull << (8 * (5 - count));
  if (numbers[count - 1] >= limit) return std::nullopt;
  std::uint64_t address = numbers[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

void serialize_ipv4(std::uint32_t address, std::string& out) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out.push_back('.');
  }
}

std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const std::size_t n = input.size();
  const auto at = [&](std::size_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : -1; };

  // 5. A leading "::" compresses from the start; a lone leading ':' fails.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // The "::" takes up a piece itself, and compress holds the index of the piece after it.
    compress = ++piece_index;
  }
  while (at(p) != -1) {
    if (piece_index == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && at(p) != -1 && is_ascii_hex_digit(static_cast<unsigned char>(at(p)))) {
      value = value * 0x10 + hex_value(static_cast<unsigned char>(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0) return std::nullopt;
      // The digits were read as hexadecimal; go back and read them again as decimal.
      p -= length;
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != -1) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4)
            ++p;
          else
            return std::nullopt;
        }
        if (at(p) == -1 || !is_ascii_digit(static_cast<char>(at(p)))) return std::nullopt;
        while (at(p) != -1 && is_ascii_digit(static_cast<char>(at(p)))) {
          const unsigned number = static_cast<unsigned>(at(p) - '0');
          if (!ipv4_piece)
            ipv4_piece = number;
          else if (*ipv4_piece == 0)
            return std::nullopt;  // no leading zeros
          else
            ipv4_piece = *ipv4_piece * 10 + number;
          if (*ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        // Two decimal bytes share a piece: 192 then 168 gives 0xC0A8.
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    address[piece_index++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Move the pieces after the "::" to the end.
    std::size_t swaps = piece_index - *compress;
    // "::1" has its 1 in piece 1 with compress 1, so one swap takes it to piece 7 and brings a
    // zero back.
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

void serialize_ipv6(const Ipv6Address& address, std::string& out) {
  // The first longest run of two or more zero pieces is compressed.
  std::optional<std::size_t> compress;
  // Starting at 1 leaves a lone zero piece as "0", and the strict comparison below keeps the first
  // of equal runs.
  std::size_t longest = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > longest) {
      longest = end - i;
      compress = i;
    }
    i = end;
  }
  constexpr char hex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < 8; ++i) {
    if (compress && i == *compress) {
      // After an earlier piece its own ':' is already written, so one more completes the "::".
      out.append(i == 0 ? "::" : ":");
      i += longest - 1;
      continue;
    }
    const unsigned piece = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (piece >> shift) & 0xF;
      // Leading zeros are dropped, but the last digit is written even when zero: 0x00A0 gives "a0"
      // and 0 gives "0".
      if (digit != 0 || started || shift == 0) {
        out.push_back(hex[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
}

}  // namespace veltrano::url
