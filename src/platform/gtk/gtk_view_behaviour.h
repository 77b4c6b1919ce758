#pragma once
// Behaviours every web view of the shell has, whatever page it shows: no new
// windows, no script dialogs, no printing by the page, file inputs through the
// desktop's file chooser. Files dragged onto the view are the page's to
// take; one dropped where the page takes none would be opened as a file:
// address, which the navigation policy refuses without handing it on. (What
// the page may ask the user for is gtk_permissions.h.)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "platform/freedesktop/glib_ptr.h"

namespace veltrano::platform::gtk {

// The handlers stay connected while the caller keeps what is returned.
std::vector<SignalConnection> install_view_behaviour(WebKitWebView* view, GtkWindow* toplevel);

}  // namespace veltrano::platform::gtk
