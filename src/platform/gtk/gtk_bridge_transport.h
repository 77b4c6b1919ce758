#pragma once
// The page bridge's two transports on WebKitGTK: the "ipc" URI scheme and
// the "ipc" script message handler.
#include <webkit2/webkit2.h>

namespace veltrano::platform::gtk {

class GtkWindowHost;

// Connects the window request's scheme and message handlers (when set) to
// the host's web view.
void install_bridge_transport(GtkWindowHost& host, WebKitWebContext* context);

}  // namespace veltrano::platform::gtk
