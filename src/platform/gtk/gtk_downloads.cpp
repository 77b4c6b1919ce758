#include "platform/gtk/gtk_downloads.h"

#include <optional>
#include <string>

#include "platform/freedesktop/glib_ptr.h"

namespace veltrano::platform::gtk {
namespace {

constexpr const char* hooks_key = "veltrano-download-hooks";
constexpr const char* context_connected_key = "veltrano-downloads-connected";
constexpr const char* download_key = "veltrano-download";

// One download, attached to it and freed with it.
struct Download {
  DownloadHooks hooks;
  std::string page_address;
  std::optional<std::string> path;  // set once the shell gave it a file
  std::optional<std::string> failure;
};

gboolean decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer data) {
  auto* state = static_cast<Download*>(data);
  const char* source = webkit_uri_request_get_uri(webkit_download_get_request(download));
  auto path = state->hooks.begin(DownloadRequest{
      .page_address = state->page_address,
      .source_address = source ? source : "",
      .suggested_name = suggested_name ? suggested_name : "",
  });
  if (!path) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // The shell has made the file to reserve its name; WebKit writes over it.
  GCharPtr uri(g_filename_to_uri(path->c_str(), nullptr, nullptr));
  if (!uri) {
    state->path = std::move(*path);
    state->failure = "the file name cannot be written as an address";
    webkit_download_cancel(download);
    return TRUE;
  }
  state->path = std::move(*path);
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void download_failed(WebKitDownload*, GError* error, gpointer data) {
  auto* state = static_cast<Download*>(data);
  if (!state->failure) state->failure = error ? error->message : "the download failed";
}

// Comes after "failed" too, so the end is told here, once.
void download_finished(WebKitDownload*, gpointer data) {
  auto* state = static_cast<Download*>(data);
  if (!state->path || !state->hooks.end) return;
  state->hooks.end(DownloadEnd{
      .path = *state->path,
      .complete = !state->failure,
      .reason = state->failure.value_or(""),
  });
  state->path.reset();
}

void download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  const auto* hooks = view ? static_cast<const DownloadHooks*>(g_object_get_data(G_OBJECT(view), hooks_key)) : nullptr;
  if (!hooks || !hooks->begin) {
    webkit_download_cancel(download);
    return;
  }
  const char* page = webkit_web_view_get_uri(view);
  auto* state = new Download{.hooks = *hooks, .page_address = page ? page : "", .path = {}, .failure = {}};
  g_object_set_data_full(G_OBJECT(download), download_key, state, [](gpointer p) { delete static_cast<Download*>(p); });
  // The handlers go with the download, as does their data.
  g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), state);
  g_signal_connect(download, "failed", G_CALLBACK(download_failed), state);
  g_signal_connect(download, "finished", G_CALLBACK(download_finished), state);
}

gboolean decide_response(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                         gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response) ||
      webkit_response_policy_decision_is_mime_type_supported(response)) {
    return FALSE;  // WebKit's own rule: show it, or download an attachment
  }
  if (!g_object_get_data(G_OBJECT(view), hooks_key)) return FALSE;
  webkit_policy_decision_download(decision);
  return TRUE;
}

}  // namespace

void install_downloads(WebKitWebView* view, WebKitWebContext* context, const DownloadHooks& hooks) {
  if (!hooks.begin) return;
  g_object_set_data_full(G_OBJECT(view), hooks_key, new DownloadHooks(hooks),
                         [](gpointer p) { delete static_cast<DownloadHooks*>(p); });
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_response), nullptr);
  // One handler for the whole context, holding nothing: each download finds
  // its view's hooks.
  if (!g_object_get_data(G_OBJECT(context), context_connected_key)) {
    g_object_set_data(G_OBJECT(context), context_connected_key, GINT_TO_POINTER(1));
    g_signal_connect(context, "download-started", G_CALLBACK(download_started), nullptr);
  }
}

}  // namespace veltrano::platform::gtk
