/*
 * Supplies the GTK platform object and the native parts that go with it: a D-Bus notification
 * center and a function that reveals files. Revealing is a blocking call on the session bus, with
 * failures returned as opener errors.
 */
#include "platform/native.h"

#include <gio/gio.h>

#include "lib/config.h"
#include "platform/gtk/dbus_notification_center.h"
#include "platform/gtk/glib_ptr.h"
#include "platform/gtk/gtk_platform.h"

namespace veltrano::platform {
namespace {

// Shows files selected in the desktop's file manager.
std::expected<void, opener::OpenerError> reveal_in_file_manager(const std::vector<std::string>& paths) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    auto failure = opener::OpenerError::io_other(error ? error->message : "no session bus");
    g_clear_error(&error);
    return std::unexpected(failure);
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& path : paths) {
    // g_filename_to_uri gives null for a path that is not absolute; such a path is left out and
    // the rest are still sent.
    gtk::GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    if (uri) g_variant_builder_add(&uris, "s", uri.get());
  }
  // Waits at most 2000 ms for the answer. g_variant_new consumes the builder, and the call takes
  // over the floating arguments, so neither is freed here. The empty string fills the startup id
  // argument.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
  g_object_unref(bus);
  if (!reply) {
    auto failure = opener::OpenerError::io_other(error ? error->message : "the file manager did not answer");
    g_clear_error(&error);
    return std::unexpected(failure);
  }
  g_variant_unref(reply);
  return {};
}

}  // namespace

std::unique_ptr<Platform> make_native_platform() { return std::make_unique<gtk::GtkPlatform>(); }

NativeParts make_native_parts() {
  return NativeParts{
      .notification_center = std::make_shared<gtk::DbusNotificationCenter>(
          gtk::DbusCenterOptions{.app_name = std::string(config::product_name), .bus_address = std::nullopt}),
      .reveal_items = reveal_in_file_manager,
  };
}

}  // namespace veltrano::platform
