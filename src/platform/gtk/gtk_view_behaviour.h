#pragma once
// Behaviours every web view of the shell has, whatever page it shows: no new
// windows, no script dialogs, camera and microphone only after asking the
// user, drags over the view kept from the page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace veltrano::platform::gtk {

void install_view_behaviour(WebKitWebView* view, GtkWindow* toplevel);

}  // namespace veltrano::platform::gtk
