#include "platform/freedesktop/session_bus.h"

#include <utility>

namespace veltrano::platform::freedesktop {

SessionBusWatch::SessionBusWatch(WriteLine write_line)
    : write_line_(std::move(write_line)), bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
  if (!bus_) return;
  // The application and every other user of the shared connection hold this
  // same object, so the setting holds for all of them.
  g_dbus_connection_set_exit_on_close(bus_.get(), FALSE);
  closed_ = SignalConnection(bus_.get(), "closed", G_CALLBACK(on_closed), this);
}

void SessionBusWatch::on_closed(GDBusConnection*, gboolean, GError*, gpointer self) {
  const auto& watch = *static_cast<SessionBusWatch*>(self);
  if (watch.write_line_) watch.write_line_(session_bus_closed_line);
}

}  // namespace veltrano::platform::freedesktop
