/*
 * Escapes text for URLs with a 256-entry table that holds one bit per encode set for each byte,
 * and turns such escapes back into bytes. The encoder and the check for whether encoding is needed
 * both look bytes up in that table. The encoder copies bytes outside the set unchanged, writes an
 * ASCII member as one escape, and validates longer UTF-8 sequences before escaping them byte by
 * byte. Decoding uses neither the table nor a UTF-8 check, so its result can be arbitrary bytes.
 */
#include "url/percent.h"

#include <cstddef>

namespace veltrano::url {

namespace {

constexpr std::uint8_t bit(EncodeSet set) { return static_cast<std::uint8_t>(set); }

constexpr std::array<std::uint8_t, 256> make_encode_set_table() {
  std::array<std::uint8_t, 256> table{};
  auto add = [&table](std::string_view chars, std::uint8_t sets) {
    for (char c : chars) table[static_cast<unsigned char>(c)] |= sets;
  };
  // Every set contains the C0 controls and everything above '~'.
  for (unsigned c = 0; c < 256; ++c)
    if (c < 0x20 || c > 0x7E) table[c] = 0xFF;

  const std::uint8_t fragment_and_up = bit(EncodeSet::fragment);
  const std::uint8_t query_and_up = bit(EncodeSet::query) | bit(EncodeSet::special_query) | bit(EncodeSet::path) |
                                    bit(EncodeSet::userinfo) | bit(EncodeSet::component) |
                                    bit(EncodeSet::form_urlencoded);
  // Each mask from here on takes bits away from the one before, so listing '@' once under userinfo
  // also puts it in component and form_urlencoded.
  const std::uint8_t path_and_up = query_and_up & ~(bit(EncodeSet::query) | bit(EncodeSet::special_query));
  const std::uint8_t userinfo_and_up = path_and_up & ~bit(EncodeSet::path);
  const std::uint8_t component_and_up = userinfo_and_up & ~bit(EncodeSet::userinfo);
  const std::uint8_t form = bit(EncodeSet::form_urlencoded);

  add(" \"<>`", fragment_and_up);
  add(" \"#<>", query_and_up);
  // The special-query set adds only '\'' (which the form set has too).
  add("'", bit(EncodeSet::special_query) | form);
  // The path set takes the query set's characters and these.
  add("?^`{}", path_and_up);
  add("/:;=@[\\]|", userinfo_and_up);
  // '%' is in no smaller set, so the path set leaves "%41" alone while component turns it into
  // "%2541".
  add("$%&+,", component_and_up);
  add("!'()~", form);
  return table;
}

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0 when
// it is ill-formed; then `bad` is the length of the maximal ill-formed prefix
// that a decoder replaces with one U+FFFD.
std::size_t utf8_sequence(std::string_view s, std::size_t& bad) {
  const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  std::size_t needed = 0;
  // Bounds for the second byte only; the loop resets them afterwards. The narrower values shut out
  // overlong forms (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
  unsigned char lower = 0x80, upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t i = 1; i <= needed; ++i) {
    if (i >= s.size() || byte(i) < lower || byte(i) > upper) {
      // The failing byte is not counted, as it may start a sequence of its own: E2 82 41 stops at
      // i = 2, so two bytes are replaced and 'A' is read again.
      bad = i;
      return 0;
    }
    lower = 0x80;
    upper = 0xBF;
  }
  return needed + 1;
}

constexpr char upper_hex[] = "0123456789ABCDEF";

void append_encoded_byte(unsigned char byte, std::string& out) {
  const char encoded[3] = {'%', upper_hex[byte >> 4], upper_hex[byte & 0xF]};
  out.append(encoded, 3);
}

}  // namespace

namespace detail {
// The initialiser is a constant expression, so the table is filled before any dynamic
// initialisation can use it.
const std::array<std::uint8_t, 256> encode_set_table = make_encode_set_table();
}  // namespace detail

void utf8_percent_encode(std::string_view input, EncodeSet set, std::string& out) {
  std::size_t i = 0;
  const std::size_t n = input.size();
  while (i < n) {
    // Copy the run that needs no encoding in one go.
    std::size_t run = i;
    while (run < n && !in_encode_set(static_cast<unsigned char>(input[run]), set)) ++run;
    out.append(input.data() + i, run - i);
    i = run;
    if (i == n) break;
    const auto byte = static_cast<unsigned char>(input[i]);
    if (byte < 0x80) {
      append_encoded_byte(byte, out);
      ++i;
      continue;
    }
    std::size_t bad = 0;
    const std::size_t length = utf8_sequence(input.substr(i), bad);
    if (length == 0) {
      out.append("%EF%BF%BD");
      // `bad` is at least 1, so the loop always advances.
      i += bad;
      continue;
    }
    for (std::size_t k = 0; k < length; ++k) append_encoded_byte(static_cast<unsigned char>(input[i + k]), out);
    i += length;
  }
}

bool needs_percent_encoding(std::string_view input, EncodeSet set) {
  for (char c : input)
    if (in_encode_set(static_cast<unsigned char>(c), set)) return true;
  return false;
}

std::string percent_decode(std::string_view input) {
  std::string output;
  output.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto c = static_cast<unsigned char>(input[i]);
    // An escape cut off by the end of the input stays literal. Decoded bytes are not scanned
    // again: "%2541" gives "%41".
    if (c == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) && is_ascii_hex_digit(input[i + 2])) {
      output.push_back(static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
      i += 2;
    } else {
      output.push_back(static_cast<char>(c));
    }
  }
  return output;
}

}  // namespace veltrano::url
