#pragma once
// The user's desktop preferences applied to GTK and WebKit: the colour
// scheme of the settings portal, followed while the shell runs, and spell
// checking in the languages of the locale.
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/glib_ptr.h"

namespace veltrano::platform::gtk {

// Spell checking in text fields, in the user's languages that have a
// dictionary.
void enable_spell_checking(WebKitWebContext* context);

// Reads org.freedesktop.appearance color-scheme from the settings portal
// (org.freedesktop.portal.Settings on the session bus) and follows its
// SettingChanged signal, setting GTK's prefer-dark-theme to match. WebKit
// derives the pages' prefers-color-scheme from that setting. Without a
// portal nothing changes: light.
class DesktopAppearance {
 public:
  DesktopAppearance();
  ~DesktopAppearance();
  DesktopAppearance(const DesktopAppearance&) = delete;
  DesktopAppearance& operator=(const DesktopAppearance&) = delete;

 private:
  static void on_bus(GObject* source, GAsyncResult* result, gpointer self);
  static void on_read_one(GObject* source, GAsyncResult* result, gpointer self);
  static void on_read(GObject* source, GAsyncResult* result, gpointer self);
  static void on_setting_changed(GDBusConnection* connection, const gchar* sender, const gchar* path,
                                 const gchar* interface, const gchar* signal, GVariant* parameters, gpointer self);
  void read(const char* method, GAsyncReadyCallback done);

  GObjectPtr<GCancellable> cancellable_{g_cancellable_new()};
  GObjectPtr<GDBusConnection> bus_;
  guint subscription_ = 0;
};

}  // namespace veltrano::platform::gtk
