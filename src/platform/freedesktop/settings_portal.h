#pragma once
// The desktop's colour scheme as the settings portal states it
// (org.freedesktop.portal.Settings on the session bus), read once and then
// followed through its SettingChanged signal. No toolkit here: the owner
// applies the answer.
#include <gio/gio.h>

#include <functional>

#include "platform/freedesktop/desktop_preferences.h"
#include "platform/freedesktop/glib_ptr.h"

namespace veltrano::platform::freedesktop {

class ColorSchemeWatch {
 public:
  using Apply = std::function<void(ColorScheme)>;
  // `apply` runs on the thread-default main context of the caller, at the
  // first answer and at every change. Without a portal it never runs.
  explicit ColorSchemeWatch(Apply apply);
  ~ColorSchemeWatch();
  ColorSchemeWatch(const ColorSchemeWatch&) = delete;
  ColorSchemeWatch& operator=(const ColorSchemeWatch&) = delete;

 private:
  static void on_bus(GObject* source, GAsyncResult* result, gpointer self);
  static void on_read_one(GObject* source, GAsyncResult* result, gpointer self);
  static void on_read(GObject* source, GAsyncResult* result, gpointer self);
  static void on_setting_changed(GDBusConnection* connection, const gchar* sender, const gchar* path,
                                 const gchar* interface, const gchar* signal, GVariant* parameters, gpointer self);
  void read(const char* method, GAsyncReadyCallback done);
  void apply(GVariant* value) const;

  Apply apply_;
  GObjectPtr<GCancellable> cancellable_{g_cancellable_new()};
  GObjectPtr<GDBusConnection> bus_;
  DbusSignalSubscription changes_;
};

}  // namespace veltrano::platform::freedesktop
