#pragma once
// File inputs open the desktop's own file chooser: GTK's native chooser,
// which is the desktop portal's where one runs (sandboxes, GNOME, KDE) and
// GTK's dialog elsewhere, for one or several files as the input asks and
// filtered by its accept types.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/freedesktop/glib_ptr.h"

namespace veltrano::platform::gtk {

// The handler stays connected while the caller keeps what is returned.
SignalConnection install_file_chooser(WebKitWebView* view, GtkWindow* toplevel);

}  // namespace veltrano::platform::gtk
