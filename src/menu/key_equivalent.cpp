/*
 * Turns a chord into modifier flags and one key by cutting the text at each "+" from the left. A
 * part followed by "+" must be a name in the table, and what follows the last "+" must be the key.
 * The first part that breaks this ends the parse with an error quoting the whole chord.
 */
#include "menu/key_equivalent.h"

#include <array>
#include <cctype>

namespace veltrano::menu {

namespace {

struct ModifierName {
  std::string_view name;
  Modifier flag;
};

constexpr std::array modifier_names{
    ModifierName{"Command", command}, ModifierName{"Meta", command},
    ModifierName{"Shift", shift},     ModifierName{"Option", option},
    ModifierName{"Alt", option},      ModifierName{"Control", control},
    ModifierName{"Ctrl", control},
};

// The match is exact and case-sensitive, so "command" or "Command " with a trailing space is
// unknown.
std::optional<Modifier> modifier_named(std::string_view name) {
  for (const auto& m : modifier_names)
    if (m.name == name) return m.flag;
  return std::nullopt;
}

std::string invalid(std::string_view chord, std::string_view why) {
  return "invalid key equivalent \"" + std::string(chord) + "\": " + std::string(why);
}

}  // namespace

std::expected<KeyEquivalent, std::string> parse_key_equivalent(std::string_view chord) {
  KeyEquivalent result;
  std::string_view rest = chord;
  while (true) {
    const auto plus = rest.find('+');
    const std::string_view part = rest.substr(0, plus);
    if (plus == std::string_view::npos) {
      // Checked in the C locale: ASCII letters and digits only.
      if (part.size() != 1 || !std::isalnum(static_cast<unsigned char>(part[0])))
        return std::unexpected(invalid(chord, "the key must be one letter or digit"));
      result.key = static_cast<char>(std::tolower(static_cast<unsigned char>(part[0])));
      return result;
    }
    const auto flag = modifier_named(part);
    if (!flag) return std::unexpected(invalid(chord, "unknown modifier \"" + std::string(part) + "\""));
    // Flags accumulate, so order does not matter and "Command+Meta+Z" sets the same flag twice.
    result.modifiers |= *flag;
    // For "Command+" this leaves an empty rest, which the next pass refuses as a key.
    rest.remove_prefix(plus + 1);
  }
}

}  // namespace veltrano::menu
