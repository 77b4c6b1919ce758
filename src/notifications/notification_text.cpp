/*
 * Filters text one character at a time; titles and bodies share the same filter and differ only in
 * whether line feeds and tabs survive.
 */
#include "notifications/notification_text.h"

#include "support/utf8_text.h"

namespace veltrano::notifications {
namespace {

std::string displayable(std::string_view text, bool keep_line_breaks) {
  std::string out;
  out.reserve(text.size());
  support::for_each_character(text, [&](std::int32_t c, std::string_view bytes) {
    if (c < 0) {
      out += support::replacement_character;  // one for each ill-formed sequence
      return;
    }
    // A carriage return goes even from a body: "a\r\nb" becomes "a\nb" there and "ab" in a title.
    const bool kept_break = keep_line_breaks && (c == '\n' || c == '\t');
    if ((support::is_control_character(c) && !kept_break) || support::is_direction_formatting(c)) return;
    out += bytes;
  });
  return out;
}

}  // namespace

std::string displayable_title(std::string_view text) { return displayable(text, false); }

std::string displayable_body(std::string_view text) { return displayable(text, true); }

}  // namespace veltrano::notifications
