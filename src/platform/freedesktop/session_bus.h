#pragma once
// The process's shared session-bus connection, held for the length of the
// run. GIO ends the whole process (SIGTERM) when that connection closes, so
// a session bus that went away would take the window, the page and the
// bridge with it. Held here, it closes without ending anything: the
// application loses only what the bus gave it (desktop notifications end as
// when no server answers; a second launch no longer reaches this one), and
// one line says so.
#include <gio/gio.h>

#include <functional>
#include <string_view>

#include "platform/freedesktop/glib_ptr.h"

namespace veltrano::platform::freedesktop {

inline constexpr std::string_view session_bus_closed_line =
    "veltrano: the session bus has closed; going on without desktop notifications";

class SessionBusWatch {
 public:
  using WriteLine = std::function<void(std::string_view)>;
  // Takes the shared connection if there is a session bus, and does nothing
  // otherwise. The line goes to `write_line`.
  explicit SessionBusWatch(WriteLine write_line);
  SessionBusWatch(const SessionBusWatch&) = delete;
  SessionBusWatch& operator=(const SessionBusWatch&) = delete;

 private:
  static void on_closed(GDBusConnection* bus, gboolean peer_vanished, GError* error, gpointer self);

  WriteLine write_line_;
  GObjectPtr<GDBusConnection> bus_;
  SignalConnection closed_;
};

}  // namespace veltrano::platform::freedesktop
