#pragma once
// Walking UTF-8 text from outside (a page, a server, a library's message)
// one character at a time, for the code that cleans it up before it is shown
// or used as a name, and the classes of characters that code removes.
#include <unicode/utf8.h>

#include <cstdint>
#include <string_view>

namespace veltrano::support {

// U+FFFD, what an ill-formed sequence is shown as.
inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Calls `visit(code_point, bytes)` for each character of `text` in order:
// its code point and its bytes, or -1 and the bytes of one ill-formed
// sequence (the longest start of one that could still have been well formed,
// at least one byte).
template <class Visit>
void for_each_character(std::string_view text, Visit&& visit) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    visit(static_cast<std::int32_t>(c),
          text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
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
