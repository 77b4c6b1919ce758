/*
 * Turns the settings portal's number into a colour scheme, and the locale's language names into a
 * duplicate-free list that keeps the caller's order.
 */
#include "platform/freedesktop/desktop_preferences.h"

#include <algorithm>

namespace veltrano::platform::freedesktop {

ColorScheme color_scheme(std::uint32_t portal_value) {
  switch (portal_value) {
    case 1: return ColorScheme::prefer_dark;
    case 2: return ColorScheme::prefer_light;
    default: return ColorScheme::no_preference;
  }
}

std::vector<std::string> spelling_languages(const std::vector<std::string>& language_names) {
  std::vector<std::string> languages;
  for (const std::string& name : language_names) {
    // language[_territory][.codeset][@modifier]
    const std::string language = name.substr(0, name.find_first_of(".@"));
    // Checked after the cut, so "C.UTF-8" is dropped as "C".
    if (language.empty() || language == "C" || language == "POSIX") continue;
    if (std::find(languages.begin(), languages.end(), language) != languages.end()) continue;
    // After "de_DE", a plain "de" is skipped; the "_" in the prefix stops "de" matching a longer
    // code. In the reverse order both stay, since only earlier entries are looked at.
    const bool regional_before = language.find('_') == std::string::npos &&
                                 std::any_of(languages.begin(), languages.end(), [&](const std::string& seen) {
                                   return seen.starts_with(language + "_");
                                 });
    if (regional_before) continue;
    languages.push_back(language);
  }
  return languages;
}

}  // namespace veltrano::platform::freedesktop
