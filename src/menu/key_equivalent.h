#pragma once
// Key equivalents of menu items. The menu keeps the macOS chords as data
// ("Command+Shift+Z"); the Linux accelerator is derived from them here, so
// the two can never drift apart.
#include <cstdint>
#include <expected>
#include <optional>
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

// The GTK accelerator for a macOS key equivalent: Command becomes
// <Control>, Option <Alt>, Shift <Shift>, e.g. "<Control><Shift>z".
// A chord that uses the macOS Control key has no Linux counterpart (Ctrl
// already stands for Command), so there is no result; the item's own Linux
// convention applies instead (full screen: F11).
std::optional<std::string> linux_accelerator(const KeyEquivalent& key);

}  // namespace veltrano::menu
