#include "platform/gtk/gtk_bridge_transport.h"

#include "platform/gtk/gtk_window.h"

namespace veltrano::platform::gtk {

void install_bridge_transport(GtkWindowHost& host, WebKitWebContext*) {
  // The transports arrive with the page bridge; a window request without
  // handlers gets neither.
  (void)host;
}

}  // namespace veltrano::platform::gtk
