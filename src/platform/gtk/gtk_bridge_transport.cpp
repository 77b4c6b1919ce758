#include "platform/gtk/gtk_bridge_transport.h"

#include <memory>
#include <string>

#include "platform/freedesktop/glib_ptr.h"
#include "platform/gtk/gtk_page_recovery.h"
#include "platform/gtk/gtk_web_view.h"
#include "platform/gtk/gtk_window.h"
#include "gtk_scripts/embedded.h"

namespace veltrano::platform::gtk {
namespace {

constexpr const char* ipc_name = "ipc";  // the scheme and the message handler
// The script world of the message forwarder; page scripts run in another.
constexpr const char* ipc_world = "veltrano-ipc";
constexpr const char* transport_key = "veltrano-bridge-transport";
constexpr const char* scheme_registered_key = "veltrano-ipc-scheme";

// What one web view's bridge needs, attached to the view and freed with it.
struct ViewTransport {
  SchemeHandler scheme;
  MessageHandler message;
  std::weak_ptr<GtkWebView> handle;
  std::unique_ptr<SignalConnection> message_connection;
};

ViewTransport* transport_of(WebKitWebView* view) {
  return view ? static_cast<ViewTransport*>(g_object_get_data(G_OBJECT(view), transport_key)) : nullptr;
}

// --- The "ipc" scheme ---------------------------------------------------------

// A request waiting for its answer. The answer may come from any thread;
// WebKit is only touched on the main loop, and the reference is given up
// there too: by the answer, or, for a request left unanswered, by one more
// hand-over when the last holder lets go.
class PendingRequest {
 public:
  explicit PendingRequest(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  ~PendingRequest() {
    if (request_) run_on_main_loop([request = std::move(request_)]() mutable { request.reset(); });
  }
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  // Main thread only.
  GObjectPtr<WebKitURISchemeRequest> take() { return std::move(request_); }

 private:
  GObjectPtr<WebKitURISchemeRequest> request_;
};

std::vector<Header> request_headers(WebKitURISchemeRequest* request) {
  std::vector<Header> out;
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (!headers) return out;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) out.push_back({name, value ? value : ""});
  return out;
}

// The body arrives as a stream, absent for a request without one. WebKit
// hands over bodies it already holds in memory, so reading blocks no longer
// than a copy.
std::string request_body(WebKitURISchemeRequest* request) {
  GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  std::string body;
  if (!stream) return body;
  char buffer[64 * 1024];
  for (;;) {
    const gssize read = g_input_stream_read(stream.get(), buffer, sizeof buffer, nullptr, nullptr);
    if (read <= 0) break;
    body.append(buffer, static_cast<std::size_t>(read));
  }
  return body;
}

void finish(WebKitURISchemeRequest* request, SchemeResponse answer) {
  const auto length = static_cast<gint64>(answer.body.size());
  // The body moves into the stream without a copy.
  auto owned = std::make_unique<std::string>(std::move(answer.body));
  const char* data = owned->data();
  const std::size_t size = owned->size();
  GBytesPtr bytes(g_bytes_new_with_free_func(data, size, delete_user_data<std::string>, owned.release()));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));

  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  g_autoptr(SoupMessageHeaders) headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const Header& h : answer.headers) {
    soup_message_headers_append(headers, h.name.c_str(), h.value.c_str());
    // The page reads the type from the headers; WebKit wants it here too.
    if (g_ascii_strcasecmp(h.name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(response.get(), h.value.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), g_steal_pointer(&headers));  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve_ipc_request(WebKitURISchemeRequest* request, gpointer) {
  ViewTransport* transport = transport_of(webkit_uri_scheme_request_get_web_view(request));
  if (!transport || !transport->scheme) {
    // A view without a bridge: the page sees a network failure.
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no bridge in this web view"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  SchemeRequest neutral{
      .method = method ? method : "GET",
      .uri = webkit_uri_scheme_request_get_uri(request),
      .headers = request_headers(request),
      .body = request_body(request),
  };
  auto pending = std::make_shared<PendingRequest>(request);
  transport->scheme(transport->handle, std::move(neutral), [pending](SchemeResponse answer) {
    run_on_main_loop([pending, answer = std::move(answer)]() mutable {
      if (auto request = pending->take()) finish(request.get(), std::move(answer));
    });
  });
}

void register_scheme_once(WebKitWebContext* context) {
  if (g_object_get_data(G_OBJECT(context), scheme_registered_key)) return;
  g_object_set_data(G_OBJECT(context), scheme_registered_key, GINT_TO_POINTER(1));
  webkit_web_context_register_uri_scheme(context, ipc_name, serve_ipc_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Without "secure", an https page's fetch of ipc:// is refused as mixed
  // content before it reaches the handler.
  webkit_security_manager_register_uri_scheme_as_secure(security, ipc_name);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, ipc_name);
}

// --- The "ipc" message handler -----------------------------------------------

// Reads the forwarder's string: "1" or "0" for whether the top window sent
// the message, the sender's origin, the top document's address, a line each,
// then the message itself.
std::optional<PostedMessage> read_forwarded(std::string_view text) {
  std::string_view lines[3];
  for (std::string_view& line : lines) {
    const std::size_t end = text.find('\n');
    if (end == text.npos) return std::nullopt;
    line = text.substr(0, end);
    text.remove_prefix(end + 1);
  }
  const auto& [from_top, origin, href] = lines;
  if (from_top != "1" && from_top != "0") return std::nullopt;
  // WebKit does not say which frame posted a message, so the forwarder in
  // the top frame's own world says it. The top document's messages are
  // placed at its full address. Any other frame's are placed at that
  // frame's origin and never at the top document's address, so a frame
  // inside a home-domain page does not pass for that page; an opaque origin
  // ("null") does not parse and the message is dropped.
  const bool top = from_top == "1";
  return PostedMessage{std::string(text), std::string(top ? href : origin), top};
}

// A message waiting for its reply. As with a scheme request, the reply may
// be given from any thread but WebKit is only touched on the main loop. An
// unanswered reply, let go there, answers the forwarder with nothing, which
// it ignores. The reply's value is made in the script context the message
// arrived in, kept for it: the engine's own, so no context of ours is made.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCValue* message)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))) {}
  ~PendingReply() {
    if (reply_) run_on_main_loop([reply = std::move(reply_), context = std::move(context_)]() mutable {
      reply.reset();
      context.reset();
    });
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // Main thread only.
  void send(const std::string& answer) {
    if (!reply_) return;
    GBytesPtr bytes(g_bytes_new_static(answer.data(), answer.size()));
    GObjectPtr<JSCValue> value(jsc_value_new_string_from_bytes(context_.get(), bytes.get()));
    webkit_script_message_reply_return_value(reply_.get(), value.get());
    reply_.reset();
    context_.reset();
  }

 private:
  Owner<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply_;
  GObjectPtr<JSCContext> context_;
};

gboolean receive_ipc_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data) {
  auto* transport = static_cast<ViewTransport*>(data);
  if (!value || !jsc_value_is_string(value)) return TRUE;
  GCharPtr text(jsc_value_to_string(value));
  if (!text) return TRUE;
  auto message = read_forwarded(text.get());
  if (!message) return TRUE;
  auto pending = std::make_shared<PendingReply>(reply, value);
  transport->message(transport->handle, std::move(*message), [pending](std::string answer) {
    run_on_main_loop([pending, answer = std::move(answer)] { pending->send(answer); });
  });
  return TRUE;
}

void install_message_handler(ViewTransport& transport, WebKitWebView* view) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  // The handler exists only in the forwarder's world: page scripts cannot
  // post to it directly. Each message is answered by its reply, which the
  // forwarder passes on to the page's entry script: no script is evaluated
  // in the page per call.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, ipc_name, ipc_world);
  const gulong id = g_signal_connect(content, "script-message-with-reply-received::ipc",
                                     G_CALLBACK(receive_ipc_message), &transport);
  transport.message_connection = std::make_unique<SignalConnection>(content, id);

  const std::string source(gtk_scripts::embedded::ipc_forwarder_js);
  g_autoptr(WebKitUserScript) forwarder =
      webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, ipc_world, nullptr,
                                       shell_page_patterns());
  webkit_user_content_manager_add_script(content, forwarder);
}

}  // namespace

void install_bridge_transport(GtkWindowHost& host, WebKitWebContext* context) {
  const WindowRequest& request = host.request();
  if (!request.ipc_scheme && !request.ipc_message) return;
  WebKitWebView* view = host.web_view();
  auto owned = std::make_unique<ViewTransport>(request.ipc_scheme, request.ipc_message, host.handle(), nullptr);
  ViewTransport* transport = owned.get();
  g_object_set_data_full(G_OBJECT(view), transport_key, owned.release(), delete_user_data<ViewTransport>);
  if (request.ipc_scheme) register_scheme_once(context);
  if (request.ipc_message) install_message_handler(*transport, view);
}

}  // namespace veltrano::platform::gtk
