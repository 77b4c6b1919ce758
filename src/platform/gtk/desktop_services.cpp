#include "platform/gtk/desktop_services.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "platform/gtk/dbus_notification_center.h"
#include "platform/gtk/glib_ptr.h"
#include "platform/gtk/gtk_web_view.h"
#include "platform/gtk/launch_token.h"

namespace veltrano::platform::gtk {
namespace {

// Restores and presents the application's active window, letting it take
// focus with `activation_token` ("" for none). Callable from any thread.
void present_application_window(std::string activation_token) {
  run_on_main_loop([token = std::move(activation_token)] {
    GApplication* application = g_application_get_default();
    if (!GTK_IS_APPLICATION(application)) return;
    // The window the user had in front last.
    GtkWindow* window = gtk_application_get_active_window(GTK_APPLICATION(application));
    if (window == nullptr) return;
    // Without a token the window manager may only mark the window as
    // wanting attention.
    present_with_token(window, token);
  });
}

// Marks the application's window as wanting attention while the user is
// elsewhere; the window takes the mark away once it has the focus
// (GtkWindowHost). Callable from any thread.
void mark_window_urgent() {
  run_on_main_loop([] {
    GApplication* application = g_application_get_default();
    if (!GTK_IS_APPLICATION(application)) return;
    GtkWindow* window = gtk_application_get_active_window(GTK_APPLICATION(application));
    if (window != nullptr && !gtk_window_is_active(window)) gtk_window_set_urgency_hint(window, TRUE);
  });
}

}  // namespace

std::shared_ptr<NotificationCenter> make_notification_center(std::string_view app_name) {
  return std::make_shared<DbusNotificationCenter>(DbusCenterOptions{
      .app_name = std::string(app_name),
      .bus_address = std::nullopt,
      .present_window = present_application_window,
      .on_deliver = mark_window_urgent,
  });
}

std::expected<void, std::string> reveal_in_file_manager(const std::vector<std::string>& paths) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return std::unexpected(error ? error->message : "no session bus");
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& path : paths) {
    g_autofree gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri) g_variant_builder_add(&uris, "s", uri);
  }
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
  if (!reply) return std::unexpected(error ? error->message : "the file manager did not answer");
  return {};
}

std::filesystem::path downloads_folder() {
  if (const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return folder;
  return g_get_home_dir();
}

}  // namespace veltrano::platform::gtk
