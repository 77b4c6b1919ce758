/*
 * Decodes and encodes UTF-8, with decode_character as the one place that judges whether bytes are
 * well formed. to_code_points reaches it through next_code_point and to_well_formed through
 * for_each_character, and both advance by the length it returns. That length is at least 1, so
 * these loops also end on malformed input.
 */
#include "support/utf8_text.h"

namespace veltrano::support {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

DecodedCharacter decode_character(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};

  // The lead byte fixes the length and the allowed range of the second byte,
  // which rules out overlong forms, surrogates and values above U+10FFFF.
  std::size_t needed = 0;
  std::int32_t code_point = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    code_point = lead & 0x0F;
    // After E0, a second byte of 80..9F would be overlong; after ED, A0..BF would give a
    // surrogate.
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    code_point = lead & 0x07;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return {-1, 1};
  }

  std::size_t length = 1;
  for (std::size_t seen = 0; seen < needed; ++seen) {
    if (at + length >= text.size()) return {-1, length};
    const auto byte = static_cast<unsigned char>(text[at + length]);
    // The byte that does not fit is left out of length, so decoding resumes at it: E2 82 41 gives
    // -1 with length 2, and then "A".
    if (!is_continuation(byte) || byte < lower || byte > upper) return {-1, length};
    lower = 0x80;
    upper = 0xBF;
    // For E2 82 AC the value goes from 0x2 to 0x82 to 0x20AC.
    code_point = (code_point << 6) | (byte & 0x3F);
    ++length;
  }
  return {code_point, length};
}

// Only the size of the value picks the length, so callers must pass a valid code point that is not
// a surrogate.
void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

std::u32string to_code_points(std::string_view utf8) {
  std::u32string result;
  // A code point uses up at least one byte, so the byte count is an upper bound.
  result.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) result.push_back(next_code_point(utf8, pos));
  return result;
}

std::string to_utf8(std::u32string_view code_points) {
  std::string result;
  result.reserve(code_points.size());
  for (char32_t code_point : code_points) append_utf8(result, code_point);
  return result;
}

std::string to_well_formed(std::string_view utf8) {
  std::string result;
  result.reserve(utf8.size());
  for_each_character(utf8, [&](std::int32_t code_point, std::string_view bytes) {
    if (code_point < 0) {
      result.append(replacement_character);
    } else {
      result.append(bytes);
    }
  });
  return result;
}

}  // namespace veltrano::support
