/*
 * Makes a blocking session-bus call to show files, handing failures back as text, and looks up the
 * download folder through GLib.
 */
#include "platform/freedesktop/file_manager.h"

#include <gio/gio.h>

namespace veltrano::platform::freedesktop {

std::expected<void, std::string> reveal_in_file_manager(const std::vector<std::string>& paths) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return std::unexpected(error ? error->message : "no session bus");
  GVariantBuilder uris;
  // The explicit type keeps an empty list valid: with no usable path, the call still goes out with
  // an empty array.
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& path : paths) {
    // A path that has no URI form, such as a relative one, gives null and is left out without an
    // error.
    g_autofree gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri) g_variant_builder_add(&uris, "s", uri);
  }
  // Blocks the calling thread for up to 2000 ms; g_variant_new consumes the builder, so `uris`
  // needs no clearing afterwards.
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

}  // namespace veltrano::platform::freedesktop
