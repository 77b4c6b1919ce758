#include "notifications/notification_text.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace veltrano::notifications {
namespace {

bool is_control(UChar32 c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool is_direction_control(UChar32 c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

std::string displayable(std::string_view text, bool keep_line_breaks) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      out += "\xEF\xBF\xBD";  // one U+FFFD for each ill-formed sequence
      continue;
    }
    const bool kept_break = keep_line_breaks && (c == '\n' || c == '\t');
    if ((is_control(c) && !kept_break) || is_direction_control(c)) continue;
    out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return out;
}

}  // namespace

std::string displayable_title(std::string_view text) { return displayable(text, false); }

std::string displayable_body(std::string_view text) { return displayable(text, true); }

}  // namespace veltrano::notifications
