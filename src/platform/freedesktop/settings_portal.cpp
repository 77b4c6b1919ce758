/*
 * Follows the desktop's colour scheme over the session bus without blocking, as a chain of GIO
 * callbacks that share one ColorSchemeWatch through their user data. The constructor asks for the
 * bus, on_bus subscribes to changes and then reads the current value, and each usable value goes
 * through apply to the owner's function. One cancellable covers the pending calls, so a completion
 * callback must rule out cancellation before it touches the object, which may be destroyed by
 * then.
 */
#include "platform/freedesktop/settings_portal.h"

#include <cstdint>
#include <optional>
#include <string>

namespace veltrano::platform::freedesktop {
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
  // Unwraps until a plain value is left: ReadOne's value is one variant deep, Read's is two, and
  // the one from SettingChanged arrives already opened by the "v" in g_variant_get. All three end
  // at the same uint32.
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    g_autoptr(GVariant) inner = g_variant_get_variant(value);
    return portal_number(inner);
  }
  if (!g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return g_variant_get_uint32(value);
}

}  // namespace

ColorSchemeWatch::ColorSchemeWatch(Apply apply) : apply_(std::move(apply)) {
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), on_bus, this);
}

ColorSchemeWatch::~ColorSchemeWatch() {
  // Every call still under way ends cancelled, without touching this object.
  g_cancellable_cancel(cancellable_.get());
}

void ColorSchemeWatch::apply(GVariant* value) const {
  // A value of another type is dropped, so the owner keeps the scheme it was last given.
  if (const auto number = portal_number(value)) apply_(color_scheme(*number));
}

void ColorSchemeWatch::on_bus(GObject*, GAsyncResult* result, gpointer data) {
  g_autoptr(GError) error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (!bus) return;  // cancelled, or no session bus: nothing to follow
  auto* self = static_cast<ColorSchemeWatch*>(data);
  self->bus_.reset(bus);
  // Subscribing before the read means a change made while the read is out is still reported. GIO
  // filters on the first argument, the namespace, which leaves the key for on_setting_changed to
  // check.
  self->changes_ = DbusSignalSubscription(
      bus, g_dbus_connection_signal_subscribe(bus, portal_name, settings_interface, "SettingChanged", portal_path,
                                              std::string(appearance_namespace).c_str(), G_DBUS_SIGNAL_FLAGS_NONE,
                                              on_setting_changed, self, nullptr));
  self->read("ReadOne", on_read_one);
}

void ColorSchemeWatch::read(const char* method, GAsyncReadyCallback done) {
  // With "(v)" as the reply type GIO turns any other shape into an error, so the callbacks can
  // take child 0 without checking. The flag keeps this call from launching a portal that is not
  // running.
  g_dbus_connection_call(bus_.get(), portal_name, portal_path, settings_interface, method,
                         g_variant_new("(ss)", std::string(appearance_namespace).c_str(),
                                       std::string(color_scheme_key).c_str()),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, portal_timeout_ms,
                         cancellable_.get(), done, this);
}

// Only an unknown method leads on to the older call; after other errors, a timeout among them,
// just the signal can still bring a value.
void ColorSchemeWatch::on_read_one(GObject* source, GAsyncResult* result, gpointer data) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  auto* self = static_cast<ColorSchemeWatch*>(data);
  if (reply) {
    g_autoptr(GVariant) value = g_variant_get_child_value(reply, 0);
    self->apply(value);
    return;
  }
  // Portals before version 2 have only Read.
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) self->read("Read", on_read);
}

void ColorSchemeWatch::on_read(GObject* source, GAsyncResult* result, gpointer data) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // A cancelled call has no reply either, so this return also keeps data untouched.
  if (!reply) return;
  g_autoptr(GVariant) value = g_variant_get_child_value(reply, 0);
  static_cast<ColorSchemeWatch*>(data)->apply(value);
}

void ColorSchemeWatch::on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                          GVariant* parameters, gpointer data) {
  // The sender chooses a signal's parameters, and g_variant_get below needs exactly this type.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  g_autoptr(GVariant) value = nullptr;
  // The two strings are borrowed from parameters, while value is a reference of its own, released
  // by g_autoptr.
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  if (appearance_namespace == name_space && color_scheme_key == key) static_cast<ColorSchemeWatch*>(data)->apply(value);
}

}  // namespace veltrano::platform::freedesktop
