#include "urlpattern/regex_unicode.h"

#include <unicode/uchar.h>

namespace veltrano::regex {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

char32_t next_code_point(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;

  // The lead byte fixes the length and the allowed range of the second byte,
  // which rules out overlong forms, surrogates and values above U+10FFFF.
  std::size_t needed = 0;
  char32_t code_point = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    code_point = lead & 0x0F;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    code_point = lead & 0x07;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return kReplacementCharacter;
  }

  for (std::size_t seen = 0; seen < needed; ++seen) {
    if (pos >= text.size()) return kReplacementCharacter;
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (!is_continuation(byte) || byte < lower || byte > upper) return kReplacementCharacter;
    lower = 0x80;
    upper = 0xBF;
    code_point = (code_point << 6) | (byte & 0x3F);
    ++pos;
  }
  return code_point;
}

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
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t start = pos;
    const char32_t code_point = next_code_point(utf8, pos);
    if (code_point == kReplacementCharacter && utf8.substr(start, pos - start) != "\xEF\xBF\xBD") {
      append_utf8(result, kReplacementCharacter);
    } else {
      result.append(utf8.substr(start, pos - start));
    }
  }
  return result;
}

bool is_surrogate(char32_t code_point) { return code_point >= 0xD800 && code_point <= 0xDFFF; }

bool is_identifier_start(char32_t code_point) {
  if (code_point == U'$' || code_point == U'_') return true;
  return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_ID_START);
}

bool is_identifier_part(char32_t code_point) {
  // U+200C and U+200D (zero-width non-joiner and joiner) are allowed inside
  // identifiers although they are not ID_Continue.
  if (code_point == U'$' || code_point == U'\u200C' || code_point == U'\u200D') return true;
  return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_ID_CONTINUE);
}

}  // namespace veltrano::regex
