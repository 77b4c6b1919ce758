#pragma once
// Title and body as they may reach the desktop. A page chooses these texts,
// and the desktop shows them beside other applications' notifications:
// direction overrides and isolates could make a title read as something else
// (reversed text, or the shell's name moved after the page's), and control
// characters could break the line into what looks like a second
// notification's text. Those are removed; whatever is not UTF-8 becomes
// U+FFFD.
#include <string>
#include <string_view>

namespace veltrano::notifications {

// Without any control character (C0, DEL, C1) or direction embedding,
// override or isolate (U+202A..U+202E, U+2066..U+2069). The direction marks
// (U+200E, U+200F, U+061C) stay: they only help mixed-direction text read in
// its own order.
std::string displayable_title(std::string_view text);

// The same, but line feeds and tabs stay: bodies may run over several lines.
std::string displayable_body(std::string_view text);

}  // namespace veltrano::notifications
