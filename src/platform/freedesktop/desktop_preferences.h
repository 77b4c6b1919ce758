#pragma once
// Two of the user's preferences as a freedesktop desktop states them, in
// the form a Linux layer applies: the colour scheme from the settings
// portal, and spell-checking languages from the locale.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano::platform::freedesktop {

// The settings portal's namespace and key of the colour-scheme preference.
inline constexpr std::string_view appearance_namespace = "org.freedesktop.appearance";
inline constexpr std::string_view color_scheme_key = "color-scheme";

enum class ColorScheme { no_preference, prefer_dark, prefer_light };

// The portal's value: 0 no preference, 1 prefer dark, 2 prefer light. Any
// other value is no preference.
ColorScheme color_scheme(std::uint32_t portal_value);

// Dark only when the desktop asks for it; no preference, and no portal, is
// light.
inline bool is_dark(ColorScheme scheme) { return scheme == ColorScheme::prefer_dark; }

// Spell-checking languages from the user's language names, most wanted
// first, in the form the C library and GLib list them ("de_DE.UTF-8",
// "de_DE", "de.UTF-8", "de", "C"): each language without its codeset or
// modifier, once; a bare language left out when a regional form of it came
// before; "C" and "POSIX" left out.
std::vector<std::string> spelling_languages(const std::vector<std::string>& language_names);

}  // namespace veltrano::platform::freedesktop
