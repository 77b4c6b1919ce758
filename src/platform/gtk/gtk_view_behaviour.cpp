#include "platform/gtk/gtk_view_behaviour.h"

#include <memory>
#include <string>

#include "platform/freedesktop/glib_ptr.h"
#include "platform/gtk/gtk_file_chooser.h"

namespace veltrano::platform::gtk {
namespace {

// window.open and target=_blank arrive here; answering with no view makes
// the page's call return null and opens nothing.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Handling the signal without showing anything: alert returns at once,
// confirm answers false, prompt answers null. A page's beforeunload guard is
// the one question the user sees (gtk_close_guard.h).
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      return FALSE;
    default:
      break;
  }
  return TRUE;
}

// Every print request of the page ends here, whichever frame or route made
// it (a frame's print(), execCommand('print'), another frame's print called
// on this window): WebKit's own handler would open a modal print window,
// and while that stays open, closing the main window does not end the
// application. Handled, and nothing is shown.
gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer) { return TRUE; }

}  // namespace

std::vector<SignalConnection> install_view_behaviour(WebKitWebView* view, GtkWindow* toplevel) {
  std::vector<SignalConnection> connections;
  connections.emplace_back(view, "create", G_CALLBACK(on_create), nullptr);
  connections.emplace_back(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
  connections.emplace_back(view, "print", G_CALLBACK(on_print), nullptr);
  connections.push_back(install_file_chooser(view, toplevel));
  return connections;
}

}  // namespace veltrano::platform::gtk
