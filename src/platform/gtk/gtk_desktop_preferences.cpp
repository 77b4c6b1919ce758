#include "platform/gtk/gtk_desktop_preferences.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/freedesktop/desktop_preferences.h"

namespace veltrano::platform::gtk {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
// A portal that is there answers at once; one that hangs must not hold the
// window's colours back for long.
constexpr int portal_timeout_ms = 3000;

// The number inside the reply's value, which Read wraps in one more variant.
std::optional<std::uint32_t> portal_number(GVariant* value) {
  if (!value) return std::nullopt;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    g_autoptr(GVariant) inner = g_variant_get_variant(value);
    return portal_number(inner);
  }
  if (!g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return g_variant_get_uint32(value);
}

void apply_color_scheme(GVariant* value) {
  const auto number = portal_number(value);
  if (!number) return;
  const bool dark = freedesktop::is_dark(freedesktop::color_scheme(*number));
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
}

}  // namespace

void enable_spell_checking(WebKitWebContext* context) {
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
  const auto languages = freedesktop::spelling_languages(names);
  std::vector<const gchar*> list;
  for (const auto& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  // WebKit keeps only the languages it has a dictionary for.
  webkit_web_context_set_spell_checking_languages(context, list.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

DesktopAppearance::DesktopAppearance() {
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), on_bus, this);
}

DesktopAppearance::~DesktopAppearance() {
  // Every call still under way ends cancelled, without touching this object
  // (and the main loop that would run its callback has ended by now).
  g_cancellable_cancel(cancellable_.get());
  if (bus_ && subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void DesktopAppearance::on_bus(GObject*, GAsyncResult* result, gpointer data) {
  g_autoptr(GError) error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (!bus) return;  // cancelled, or no session bus: stay light
  auto* self = static_cast<DesktopAppearance*>(data);
  self->bus_.reset(bus);
  self->subscription_ = g_dbus_connection_signal_subscribe(
      bus, portal_name, settings_interface, "SettingChanged", portal_path,
      std::string(freedesktop::appearance_namespace).c_str(), G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, self,
      nullptr);
  self->read("ReadOne", on_read_one);
}

void DesktopAppearance::read(const char* method, GAsyncReadyCallback done) {
  g_dbus_connection_call(bus_.get(), portal_name, portal_path, settings_interface, method,
                         g_variant_new("(ss)", std::string(freedesktop::appearance_namespace).c_str(),
                                       std::string(freedesktop::color_scheme_key).c_str()),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, portal_timeout_ms,
                         cancellable_.get(), done, this);
}

void DesktopAppearance::on_read_one(GObject* source, GAsyncResult* result, gpointer data) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  if (reply) {
    g_autoptr(GVariant) value = g_variant_get_child_value(reply, 0);
    apply_color_scheme(value);
    return;
  }
  // Portals before version 2 have only Read.
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) {
    static_cast<DesktopAppearance*>(data)->read("Read", on_read);
  }
}

void DesktopAppearance::on_read(GObject* source, GAsyncResult* result, gpointer) {
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (!reply) return;
  g_autoptr(GVariant) value = g_variant_get_child_value(reply, 0);
  apply_color_scheme(value);
}

void DesktopAppearance::on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                           GVariant* parameters, gpointer) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  g_autoptr(GVariant) value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  if (freedesktop::appearance_namespace == name_space && freedesktop::color_scheme_key == key) {
    apply_color_scheme(value);
  }
}

}  // namespace veltrano::platform::gtk
