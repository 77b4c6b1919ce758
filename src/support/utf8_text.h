#pragma once
// Walking UTF-8 text from outside (a page, a server, a library's message)
// one character at a time: the one decoder every reader of such text uses,
// the conversions to and from code points, and the classes of characters
// the cleaning code removes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace veltrano::support {

// U+FFFD, what an ill-formed sequence is shown as.
inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD";
inline constexpr char32_t replacement_code_point = U'\uFFFD';

// One character read from UTF-8 text: its code point, or -1 for an
// ill-formed sequence, and how many bytes it took. An ill-formed sequence
// takes its maximal invalid prefix (at least one byte), as the WHATWG UTF-8
// decoder does: overlong forms, surrogates and values past U+10FFFF are
// ill-formed.
struct DecodedCharacter {
  std::int32_t code_point;
  std::size_t length;
};
// The character at `at`, which must be below text.size().
DecodedCharacter decode_character(std::string_view text, std::size_t at);

// The code point at `pos`, U+FFFD for an ill-formed sequence, and `pos`
// moved past it.
inline char32_t next_code_point(std::string_view text, std::size_t& pos) {
  const auto [code_point, length] = decode_character(text, pos);
  pos += length;
  return code_point < 0 ? replacement_code_point : static_cast<char32_t>(code_point);
}

void append_utf8(std::string& out, char32_t code_point);
std::u32string to_code_points(std::string_view utf8);
std::string to_utf8(std::u32string_view code_points);

// The text with every ill-formed sequence replaced by U+FFFD: what a
// JavaScript string becomes when an API takes it as a USVString.
std::string to_well_formed(std::string_view utf8);

constexpr bool is_surrogate(char32_t code_point) { return code_point >= 0xD800 && code_point <= 0xDFFF; }

// Calls `visit(code_point, bytes)` for each character of `text` in order:
// its code point and its bytes, or -1 and the bytes of one ill-formed
// sequence (the longest start of one that could still have been well formed,
// at least one byte).
template <class Visit>
void for_each_character(std::string_view text, Visit&& visit) {
  for (std::size_t i = 0; i < text.size();) {
    const auto [code_point, length] = decode_character(text, i);
    visit(code_point, text.substr(i, length));
    i += length;
  }
}

// C0 controls, DEL and C1 controls.
constexpr bool is_control_character(std::int32_t c) { return (c >= 0 && c < 0x20) || (c >= 0x7F && c <= 0x9F); }

// Direction embeddings, overrides and isolates (U+202A..U+202E,
// U+2066..U+2069): they reorder the text that follows them.
constexpr bool is_direction_formatting(std::int32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The direction marks (U+200E, U+200F, U+061C): invisible, they only change
// how neighbouring characters are ordered.
constexpr bool is_direction_mark(std::int32_t c) { return c == 0x200E || c == 0x200F || c == 0x061C; }

// The line and paragraph separators (U+2028, U+2029): line breaks by
// another name.
constexpr bool is_line_separator(std::int32_t c) { return c == 0x2028 || c == 0x2029; }

// Characters that take no room: the zero-width space, non-joiner and joiner
// (U+200B..U+200D), the word joiner and invisible operators
// (U+2060..U+2064), the zero-width no-break space (U+FEFF), the Mongolian
// vowel separator (U+180E) and the soft hyphen (U+00AD). Two names that
// differ only by them look the same.
constexpr bool is_zero_width(std::int32_t c) {
  return (c >= 0x200B && c <= 0x200D) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF || c == 0x180E || c == 0xAD;
}

}  // namespace veltrano::support
