#pragma once
// The user's desktop preferences applied to GTK and WebKit: the colour
// scheme of the settings portal, followed while the shell runs, and spell
// checking in the languages of the locale.
#include <webkit2/webkit2.h>

#include <memory>

#include "platform/freedesktop/settings_portal.h"

namespace veltrano::platform::gtk {

// Spell checking in text fields, in the user's languages that have a
// dictionary.
void enable_spell_checking(WebKitWebContext* context);

// Follows the desktop's colour scheme by setting GTK's prefer-dark-theme to
// match; WebKit derives the pages' prefers-color-scheme from that setting.
// Without a portal nothing changes: light. Followed while the result lives.
std::unique_ptr<freedesktop::ColorSchemeWatch> follow_desktop_appearance();

}  // namespace veltrano::platform::gtk
