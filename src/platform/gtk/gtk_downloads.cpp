#include "platform/gtk/gtk_downloads.h"

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/freedesktop/glib_ptr.h"
#include "platform/gtk/network_process_watch.h"

namespace veltrano::platform::gtk {
namespace {

constexpr const char* hooks_key = "veltrano-download-hooks";
constexpr const char* navigations_key = "veltrano-download-navigations";
constexpr const char* context_state_key = "veltrano-downloads";
constexpr const char* download_key = "veltrano-download";

// Why a download ends when the engine's network process went away under it.
constexpr const char* network_process_gone = "the web engine's network service stopped";

// The last few navigations of a view, and whether a user action started
// each. A download carries no such mark of its own, but every download a
// page starts comes from a navigation of one of its frames, asked about
// just before.
struct RecentNavigations {
  static constexpr std::size_t kept = 16;
  std::deque<std::pair<std::string, bool>> entries;  // newest last

  void note(std::string address, bool user_action) {
    entries.emplace_back(std::move(address), user_action);
    if (entries.size() > kept) entries.pop_front();
  }
  bool user_action(std::string_view address) const {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (it->first == address) return it->second;
    }
    return false;
  }
};

struct Download;

// A download the engine let go of without saying how it ended: its file
// and the shell's hooks, to be told once the network process is seen gone.
struct LetGo {
  DownloadHooks hooks;
  std::string path;
};

// What the context's downloads share: the ones that have a file, so that
// they can be ended when the network process goes.
struct ContextDownloads {
  std::set<Download*> running;
  // When its network process dies, the engine frees the downloads it ran,
  // before or after the watch below notices, and tells them nothing.
  std::vector<LetGo> let_go;
  NetworkProcessWatch watch{[this] { network_process_gone_under_all(); }};

  void network_process_gone_under_all();
};

// One download, attached to it and freed with it.
struct Download {
  std::shared_ptr<ContextDownloads> context;
  DownloadHooks hooks;
  std::string page_address;
  bool user_action = false;
  std::optional<std::string> path;  // set once the shell gave it a file
  std::optional<std::string> failure;

  ~Download() {
    context->running.erase(this);
    // Never finished nor failed: kept for the network process's watch. (At
    // exit the shell removes the files of whatever is still running.)
    if (path && hooks.end) context->let_go.push_back(LetGo{.hooks = hooks, .path = *path});
  }

  // Tells the shell how it ended, once.
  void end() {
    context->running.erase(this);
    if (!path || !hooks.end) return;
    const std::string ended = *std::exchange(path, std::nullopt);
    hooks.end(DownloadEnd{.path = ended, .complete = !failure, .reason = failure.value_or("")});
  }
};

void ContextDownloads::network_process_gone_under_all() {
  // Ending one removes it from the set. The engine's side of each is gone
  // with the process: there is nothing left to cancel, and asking it to
  // stalls.
  const std::set<Download*> gone = running;
  for (Download* state : gone) {
    state->failure = network_process_gone;
    state->end();
  }
  for (const auto& download : std::exchange(let_go, {})) {
    download.hooks.end(DownloadEnd{.path = download.path, .complete = false, .reason = network_process_gone});
  }
}

gboolean decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer data) {
  auto* state = static_cast<Download*>(data);
  const char* source = webkit_uri_request_get_uri(webkit_download_get_request(download));
  auto path = state->hooks.begin(DownloadRequest{
      .page_address = state->page_address,
      .source_address = source ? source : "",
      .suggested_name = suggested_name ? suggested_name : "",
      .user_action = state->user_action,
  });
  if (!path) {
    webkit_download_cancel(download);
    return TRUE;
  }
  state->path = std::move(*path);
  GCharPtr uri(g_filename_to_uri(state->path->c_str(), nullptr, nullptr));
  if (!uri) {
    state->failure = "the file name cannot be written as an address";
    state->end();
    webkit_download_cancel(download);
    return TRUE;
  }
  // Running, and its network process watched (again: the engine may have
  // started another since), before the engine may write a byte.
  state->context->running.insert(state);
  state->context->watch.watch_running();
  // A folder of the shell's own, new and empty: nothing there to overwrite.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void download_failed(WebKitDownload*, GError* error, gpointer data) {
  auto* state = static_cast<Download*>(data);
  if (!state->failure) state->failure = error ? error->message : "the download failed";
}

// Comes after "failed" too, so the end is told here, once.
void download_finished(WebKitDownload*, gpointer data) { static_cast<Download*>(data)->end(); }

void download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  const auto* hooks = view ? static_cast<const DownloadHooks*>(g_object_get_data(G_OBJECT(view), hooks_key)) : nullptr;
  if (!hooks || !hooks->begin) {
    webkit_download_cancel(download);
    return;
  }
  const char* page = webkit_web_view_get_uri(view);
  const char* source = webkit_uri_request_get_uri(webkit_download_get_request(download));
  const auto* navigations = static_cast<const RecentNavigations*>(g_object_get_data(G_OBJECT(view), navigations_key));
  auto* state = new Download{
      .context = *static_cast<std::shared_ptr<ContextDownloads>*>(data),
      .hooks = *hooks,
      .page_address = page ? page : "",
      .user_action = navigations && source && navigations->user_action(source),
      .path = {},
      .failure = {},
  };
  g_object_set_data_full(G_OBJECT(download), download_key, state, delete_user_data<Download>);
  // The process that runs it is watched from the start: the engine may have
  // written into its file, and the process may have ended, before the
  // window has finished deciding where the file goes.
  state->context->watch.watch_running();
  // The handlers go with the download, as does their data.
  g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), state);
  g_signal_connect(download, "failed", G_CALLBACK(download_failed), state);
  g_signal_connect(download, "finished", G_CALLBACK(download_finished), state);
}

gboolean decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    // Noted, then left to the window's own handler.
    auto* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    auto* navigations = static_cast<RecentNavigations*>(g_object_get_data(G_OBJECT(view), navigations_key));
    if (navigations && uri) navigations->note(uri, webkit_navigation_action_is_user_gesture(action) != FALSE);
    return FALSE;
  }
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
  g_object_set_data_full(G_OBJECT(view), hooks_key, new DownloadHooks(hooks), delete_user_data<DownloadHooks>);
  g_object_set_data_full(G_OBJECT(view), navigations_key, new RecentNavigations, delete_user_data<RecentNavigations>);
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
  // One handler for the whole context, holding what its downloads share:
  // each download finds its view's hooks.
  if (!g_object_get_data(G_OBJECT(context), context_state_key)) {
    // Shared with the downloads, which may outlive the context's data.
    auto* shared = new std::shared_ptr<ContextDownloads>(std::make_shared<ContextDownloads>());
    g_object_set_data_full(G_OBJECT(context), context_state_key, shared,
                           delete_user_data<std::shared_ptr<ContextDownloads>>);
    g_signal_connect(context, "download-started", G_CALLBACK(download_started), shared);
  }
}

}  // namespace veltrano::platform::gtk
