#include "platform/gtk/gtk_desktop_preferences.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/freedesktop/desktop_preferences.h"

namespace veltrano::platform::gtk {

void enable_spell_checking(WebKitWebContext* context) {
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
  const auto languages = freedesktop::spelling_languages(names);
  // No language of the user's (the C locale): no checking, rather than the
  // first dictionary the spelling library happens to find.
  if (languages.empty()) return;
  std::vector<const gchar*> list;
  for (const auto& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  // WebKit keeps only the languages it has a dictionary for, and loads them
  // here and now, on this thread.
  webkit_web_context_set_spell_checking_languages(context, list.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

std::unique_ptr<freedesktop::ColorSchemeWatch> follow_desktop_appearance() {
  return std::make_unique<freedesktop::ColorSchemeWatch>([](freedesktop::ColorScheme scheme) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 freedesktop::is_dark(scheme) ? TRUE : FALSE, nullptr);
  });
}

}  // namespace veltrano::platform::gtk
