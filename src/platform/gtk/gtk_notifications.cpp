#include "platform/gtk/gtk_notifications.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "platform/freedesktop/dbus_notification_center.h"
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
  return std::make_shared<freedesktop::DbusNotificationCenter>(freedesktop::DbusCenterOptions{
      .app_name = std::string(app_name),
      .bus_address = std::nullopt,
      .present_window = present_application_window,
      .on_deliver = mark_window_urgent,
  });
}

}  // namespace veltrano::platform::gtk
