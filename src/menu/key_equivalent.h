#pragma once
// Key equivalents of menu items, kept as chords in the menu data
// ("Command+Shift+Z"). A platform layer derives its own keys from them (the
// GTK layer: platform/gtk/linux_menu_map.h), so the two never drift apart.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/menu_model.h"

namespace veltrano::menu {

using platform::KeyEquivalent;
using Modifier = platform::KeyModifier;
using platform::command;
using platform::control;
using platform::option;
using platform::shift;

// Reads a chord written as modifiers and one key joined by "+", for example
// "Command+Shift+Z" or "Option+Command+H". Modifier names are Command,
// Shift, Option (or Alt), Control (or Ctrl) and Meta, which counts as
// Command. The key is one ASCII letter or digit and is stored lower-cased.
std::expected<KeyEquivalent, std::string> parse_key_equivalent(std::string_view chord);

}  // namespace veltrano::menu
