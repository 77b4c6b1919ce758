/*
 * Answers a page's request for files with a native GTK chooser, without blocking.
 * on_run_file_chooser builds and shows the chooser, then returns; on_response later passes the
 * chosen names, or a cancel, back to WebKit. An OpenChooser on the heap links the two: the
 * "response" signal carries it, and on_response frees it.
 */
#include "platform/gtk/gtk_file_chooser.h"

#include <memory>
#include <vector>

namespace veltrano::platform::gtk {
namespace {

constexpr const char* choose_one_title = "Choose a File";
constexpr const char* choose_many_title = "Choose Files";
constexpr const char* accept_label = "_Open";
constexpr const char* cancel_label = "_Cancel";

// What a chooser on screen keeps until the user answers.
struct OpenChooser {
  GObjectPtr<WebKitFileChooserRequest> request;
  GObjectPtr<GtkFileChooserNative> chooser;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Taken back from the signal: the chooser and the request go at the end.
  std::unique_ptr<OpenChooser> open(static_cast<OpenChooser*>(data));
  // The data is freed on return, so no later response may reach this handler with it.
  g_signal_handlers_disconnect_by_data(dialog, data);
  if (response != GTK_RESPONSE_ACCEPT) {
    webkit_file_chooser_request_cancel(open->request.get());
    return;
  }
  GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
  std::vector<const gchar*> files;
  for (GSList* cell = names; cell; cell = cell->next) files.push_back(static_cast<const gchar*>(cell->data));
  // WebKit reads the array up to a null, so the null counts in size(): two files give 3, none
  // gives 1 and is answered as a cancel.
  files.push_back(nullptr);
  if (files.size() > 1) {
    webkit_file_chooser_request_select_files(open->request.get(), files.data());
  } else {
    webkit_file_chooser_request_cancel(open->request.get());
  }
  // `files` only borrows these strings, so they are freed after WebKit has been given them.
  g_slist_free_full(names, g_free);
}

gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer toplevel) {
  const bool many = webkit_file_chooser_request_get_select_multiple(request);
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(many ? choose_many_title : choose_one_title, GTK_WINDOW(toplevel),
                                  GTK_FILE_CHOOSER_ACTION_OPEN, accept_label, cancel_label);
  // The request gets a reference of its own because it is answered after this handler has
  // returned.
  auto open = std::make_unique<OpenChooser>(OpenChooser{
      .request = GObjectPtr<WebKitFileChooserRequest>(WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request))),
      .chooser = GObjectPtr<GtkFileChooserNative>(chooser),
  });
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), many);
  // The input's accept types, as WebKit made them into a filter.
  if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request)) {
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), filter);
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), open.release());
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  // TRUE claims the request, which lets the answer come later.
  return TRUE;
}

}  // namespace

SignalConnection install_file_chooser(WebKitWebView* view, GtkWindow* toplevel) {
  return SignalConnection(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), toplevel);
}

}  // namespace veltrano::platform::gtk
