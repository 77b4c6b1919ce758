#include "platform/gtk/gtk_notifications.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "platform/freedesktop/dbus_notification_center.h"
#include "platform/gtk/gtk_web_view.h"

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
    // The token is the desktop's permission to take focus; set first, the
    // present below is made with it. Without one the window manager may
    // only mark the window as wanting attention.
    if (!token.empty()) gtk_window_set_startup_id(window, token.c_str());
    gtk_window_deiconify(window);
    gtk_window_present(window);
  });
}

}  // namespace

std::shared_ptr<NotificationCenter> make_notification_center(std::string_view app_name) {
  return std::make_shared<freedesktop::DbusNotificationCenter>(freedesktop::DbusCenterOptions{
      .app_name = std::string(app_name),
      .bus_address = std::nullopt,
      .present_window = present_application_window,
  });
}

}  // namespace veltrano::platform::gtk
