#include "platform/gtk/gtk_view_behaviour.h"

#include <memory>
#include <string>

#include "platform/freedesktop/glib_ptr.h"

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

// Camera and microphone are the user's to grant: ask with a standard
// dialog. Every other permission request keeps WebKit's default (denied).
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer toplevel) {
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  const bool audio = webkit_user_media_permission_is_for_audio_device(media);
  const bool video = webkit_user_media_permission_is_for_video_device(media);
  const char* what = audio && video ? "your camera and microphone" : video ? "your camera" : "your microphone";
  GCharPtr origin;
  if (const char* uri = webkit_web_view_get_uri(view)) {
    if (GUriPtr parsed(g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr)); parsed) {
      origin.reset(g_strdup(g_uri_get_host(parsed.get())));
    }
  }
  GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(toplevel), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                             GTK_BUTTONS_NONE, "Allow %s to use %s?",
                                             origin ? origin.get() : "this page", what);
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Deny", GTK_RESPONSE_REJECT, "_Allow", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
  // The dialog keeps the request until it goes.
  using HeldRequest = GObjectPtr<WebKitPermissionRequest>;
  auto held = std::make_unique<HeldRequest>(WEBKIT_PERMISSION_REQUEST(g_object_ref(request)));
  g_signal_connect_data(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                          WebKitPermissionRequest* req = static_cast<HeldRequest*>(data)->get();
                          if (response == GTK_RESPONSE_ACCEPT) {
                            webkit_permission_request_allow(req);
                          } else {
                            webkit_permission_request_deny(req);
                          }
                          gtk_widget_destroy(GTK_WIDGET(d));
                        }),
                        held.release(), delete_closure_data<HeldRequest>, GConnectFlags{});
  gtk_widget_show(dialog);
  return TRUE;
}

// Drags over the view belong to the window, not to the page: handled here,
// WebKit never sees them, so the page gets no drag or drop events.
gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
  return TRUE;
}
gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  gtk_drag_finish(context, FALSE, FALSE, time);
  return TRUE;
}

}  // namespace

std::vector<SignalConnection> install_view_behaviour(WebKitWebView* view, GtkWindow* toplevel) {
  std::vector<SignalConnection> connections;
  connections.emplace_back(view, "create", G_CALLBACK(on_create), nullptr);
  connections.emplace_back(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
  connections.emplace_back(view, "print", G_CALLBACK(on_print), nullptr);
  connections.emplace_back(view, "permission-request", G_CALLBACK(on_permission_request), toplevel);
  connections.emplace_back(view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
  connections.emplace_back(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
  return connections;
}

}  // namespace veltrano::platform::gtk
