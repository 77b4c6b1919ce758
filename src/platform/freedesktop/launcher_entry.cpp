#include "platform/freedesktop/launcher_entry.h"

#include <gio/gio.h>

namespace veltrano::platform::freedesktop {

LauncherUpdate launcher_update(std::string_view identifier, std::optional<std::uint64_t> count) {
  const std::uint64_t shown = count.value_or(0);
  return LauncherUpdate{
      .app_uri = "application://" + std::string(identifier) + ".desktop",
      .count = static_cast<std::int64_t>(shown),
      .count_visible = shown > 0,
  };
}

LauncherEntry::LauncherEntry(std::string identifier) : identifier_(std::move(identifier)) {}

LauncherEntry::~LauncherEntry() {
  // A count left on the icon would stay there after the application ends.
  const std::lock_guard lock(mutex_);
  if (shown_) send(launcher_update(identifier_, 0));
}

void LauncherEntry::show(std::optional<std::uint64_t> count) {
  const std::lock_guard lock(mutex_);
  const LauncherUpdate update = launcher_update(identifier_, count);
  send(update);
  shown_ = update.count_visible;
}

void LauncherEntry::send(const LauncherUpdate& update) {
  // The process-wide session connection: the signal must come from the
  // application's own unique name, which docks may match against it.
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return;  // no session bus: no dock to tell
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(update.count));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(update.count_visible));
  g_dbus_connection_emit_signal(bus, nullptr, std::string(launcher_entry_path).c_str(),
                                std::string(launcher_entry_interface).c_str(),
                                std::string(launcher_entry_update).c_str(),
                                g_variant_new("(sa{sv})", update.app_uri.c_str(), &properties), nullptr);
  // Sent before the call returns, so the last one leaves before the process.
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

}  // namespace veltrano::platform::freedesktop
