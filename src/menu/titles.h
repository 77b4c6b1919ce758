#pragma once
// Menu titles: stored with mnemonic markers and, for some items, the
// placeholder {name} for the running application's name.
#include <string>
#include <string_view>

namespace veltrano::menu {

// Removes mnemonic markers: a single "&" disappears, "&&" shows as "&".
// "C&lose Window" -> "Close Window".
std::string strip_mnemonics(std::string_view stored);

// The title shown for a stored title: markers removed, every "{name}"
// replaced by `application_name`, then white space trimmed at both ends,
// so "About {name}" with no name reads "About". The name is inserted after
// the markers are removed, so an "&" in it is kept.
std::string shown_title(std::string_view stored, std::string_view application_name);

}  // namespace veltrano::menu
