// Hosts the bench page in a window with the shell's real page bridge: the
// runtime with its key check, grants and worker threads, the page's
// initialisation scripts and the WebKitGTK transports. A "bench" plug-in
// answers the page's calls; the page times them and reports its figures
// with the "report" command, which this program prints as one JSON line.
//
// Usage: bench_bridge_host --page FILE [--transport scheme|message] [--timeout SECONDS]
//                          [--profile bridge|route|handover|bare]
// With --profile, the page only repeats 1,000 concurrent calls the one way
// for ten seconds, for a profiler watching the processes (see README).
// With "message" the ipc scheme is left out, so the page's first call fails
// at the network level and the document switches to the message handler.
//
// The page is served from its folder by the driver's loopback home server
// as https://<home domain>/<file name>, cross-origin isolated, so that its
// clock is fine enough for per-call medians.
//
// Beside the bridge stand bare transports with no shell logic at all, which
// answer at once on the main thread: a "bench-floor" scheme ("/echo" sends
// the request body back, "/large" sends the 10 MB answer) and a
// "benchFloor" message handler with reply in the page's world (the reply is
// the posted JSON text, or for "large" the 10 MB answer, which the page
// parses). The page times them the same way, which gives the engine's own
// cost of each transfer on the same machine at the same moment.
//
// A third floor adds to the bare one exactly the hand-over the bridge must
// make and nothing else: the main loop passes the request to a worker of a
// pool (the bridge's own WorkerPool), the worker passes the answer back with
// run_on_main_loop, and the main loop answers. It takes the scheme's
// "/handover/" paths and the "benchHandover" message handler. One worker,
// so that message answers keep the order the page posted them in.
//
// The route floor is the bridge without its dispatch: the page's own bridge
// scripts, the shell's transport, the reading of the request (on the main
// thread for the scheme, on the worker for a posted message, as the bridge
// does) and the writing of the answer, with the hand-over floor's crossing
// in between but
// no key or grant check, no command lookup and no responder. Calls to
// "plugin:bench|route-echo" and "...|route-large" take it; the host's
// handlers pass every other call to the bridge. So each floor adds one
// layer to the one below: bare, the crossing, the page route, and the
// bridge's own logic.
#include <glib.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "bridge/bridge_runtime.h"
#include "bridge/init_scripts.h"
#include "bridge/message_answer.h"
#include "bridge/message_transport.h"
#include "bridge/scheme_transport.h"
#include "bridge/shell_grants.h"
#include "shell/build_config.h"
#include "shell/context.h"
#include "shell/main_window.h"
#include "shell/page_scripts.h"
#include "platform/freedesktop/glib_ptr.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/gtk_web_view.h"
#include "support/worker_pool.h"

// The driver's loopback home server.
#include "home_server.h"

namespace veltrano::bench {
namespace {

using platform::GBytesPtr;
using platform::GCharPtr;
using platform::GObjectPtr;

constexpr std::string_view bench_commands[] = {"plugin:bench|echo", "plugin:bench|large", "plugin:bench|report"};

struct Arguments {
  std::string page;
  bool scheme = true;
  unsigned timeout = 300;
  std::string profile;  // one way to repeat, for a profiler to watch
};

std::optional<Arguments> parse_arguments(int argc, char** argv) {
  Arguments a;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--page") {
      a.page = value;
    } else if (flag == "--transport" && (value == "scheme" || value == "message")) {
      a.scheme = value == "scheme";
    } else if (flag == "--profile" && (value == "bridge" || value == "route" || value == "handover" || value == "bare")) {
      a.profile = value;
    } else if (flag == "--timeout") {
      a.timeout = static_cast<unsigned>(std::stoul(value));
    } else {
      return std::nullopt;
    }
  }
  if (argc % 2 == 0 || a.page.empty()) return std::nullopt;
  return a;
}

// The records of the 10 MB answer; the page builds the same ones (keys in
// alphabetical order, as the JSON writer orders them) to time JSON.parse on
// the same text.
constexpr std::size_t large_records = 150000;

nlohmann::json records(std::size_t count) {
  nlohmann::json out = nlohmann::json::array();
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back({{"flag", i % 2 == 0}, {"id", i}, {"name", "item " + std::to_string(i)},
                   {"tags", {"alpha", "beta"}}});
  }
  return out;
}

// The floors' state: the view they answer in, the large answer (made once),
// and the hand-over floor's worker.
struct Floor {
  WebKitWebView* view = nullptr;
  std::shared_ptr<const std::string> large;
  platform::SignalConnection message_connection;
  platform::SignalConnection handover_connection;
  support::WorkerPool handover{1};
};

constexpr std::string_view handover_prefix = "/handover";

// The answer's bytes: the prepared large answer, or the request's own body.
// Read on the main thread, as WebKit wants.
GBytesPtr floor_body(const Floor& floor, WebKitURISchemeRequest* request, std::string_view path) {
  if (path == "/large") return GBytesPtr(g_bytes_new_static(floor.large->data(), floor.large->size()));
  std::string echoed;
  if (GObjectPtr<GInputStream> in(webkit_uri_scheme_request_get_http_body(request)); in) {
    char buffer[4096];
    for (gssize n; (n = g_input_stream_read(in.get(), buffer, sizeof buffer, nullptr, nullptr)) > 0;) {
      echoed.append(buffer, static_cast<std::size_t>(n));
    }
  }
  return GBytesPtr(g_bytes_new(echoed.data(), echoed.size()));
}

void finish_floor_request(WebKitURISchemeRequest* request, GBytes* body) {
  const auto length = static_cast<gint64>(g_bytes_get_size(body));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
  g_autoptr(SoupMessageHeaders) headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Content-Type", "application/json");
  webkit_uri_scheme_response_set_content_type(response.get(), "application/json");
  webkit_uri_scheme_response_set_http_headers(response.get(), g_steal_pointer(&headers));  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Answers a "bench-floor" request: at once on the main thread, or, under
// "/handover/", after a round trip through the worker.
void answer_floor_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* floor = static_cast<Floor*>(data);
  std::string_view path = webkit_uri_scheme_request_get_path(request);
  const bool handover = path.starts_with(handover_prefix);
  if (handover) path.remove_prefix(handover_prefix.size());
  GBytesPtr body = floor_body(*floor, request, path);
  if (!handover) return finish_floor_request(request, body.get());

  // The worker only passes the answer on: what is measured is the crossing.
  // (Shared, so that the tasks can be copied into any kind of queue.)
  auto pending = std::make_shared<std::pair<GObjectPtr<WebKitURISchemeRequest>, GBytesPtr>>(
      GObjectPtr<WebKitURISchemeRequest>(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))), std::move(body));
  floor->handover.post([pending] {
    platform::gtk::run_on_main_loop([pending] {
      finish_floor_request(pending->first.get(), pending->second.get());
      *pending = {};  // WebKit's objects go on the main thread
    });
  });
}

// A reply to a floor message: the posted text, or for "large" the prepared
// answer. Main thread only.
class FloorReply {
 public:
  FloorReply(WebKitScriptMessageReply* reply, JSCValue* message)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))) {
    GCharPtr text(jsc_value_to_string(message));
    echo_ = text ? text.get() : "";
  }
  ~FloorReply() { webkit_script_message_reply_unref(reply_); }
  FloorReply(const FloorReply&) = delete;
  FloorReply& operator=(const FloorReply&) = delete;

  void send(const Floor& floor) {
    const std::string& text = echo_ == "large" ? *floor.large : echo_;
    GBytesPtr bytes(g_bytes_new_static(text.data(), text.size()));
    GObjectPtr<JSCValue> value(jsc_value_new_string_from_bytes(context_.get(), bytes.get()));
    webkit_script_message_reply_return_value(reply_, value.get());
  }

 private:
  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
  std::string echo_;
};

// Answers a "benchFloor" message at once.
gboolean answer_floor_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                              gpointer data) {
  FloorReply(reply, message).send(*static_cast<const Floor*>(data));
  return TRUE;
}

// Answers a "benchHandover" message after a round trip through the worker.
gboolean answer_handover_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                 gpointer data) {
  auto* floor = static_cast<Floor*>(data);
  auto pending = std::make_shared<FloorReply>(reply, message);
  floor->handover.post([floor, pending]() mutable {
    platform::gtk::run_on_main_loop([floor, pending = std::move(pending)]() mutable {
      pending->send(*floor);
      pending.reset();  // WebKit's objects go on the main thread
    });
  });
  return TRUE;
}

void install_floor(WebKitWebView* view, Floor& floor) {
  floor.view = view;
  WebKitWebContext* context = webkit_web_view_get_context(view);
  webkit_web_context_register_uri_scheme(context, "bench-floor", answer_floor_request, &floor, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bench-floor");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bench-floor");

  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "benchFloor", nullptr);
  floor.message_connection = platform::SignalConnection(
      content, "script-message-with-reply-received::benchFloor", G_CALLBACK(answer_floor_message), &floor);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "benchHandover", nullptr);
  floor.handover_connection = platform::SignalConnection(
      content, "script-message-with-reply-received::benchHandover", G_CALLBACK(answer_handover_message), &floor);
}

// Answers with what it was sent: JSON as JSON, bytes as bytes.
bridge::BridgeResult echo(const bridge::BridgeRequest& request) {
  if (auto* bytes = std::get_if<bridge::RawBytes>(&request.body)) return bridge::BridgeResult::bytes(bytes->data);
  return bridge::BridgeResult::json_value(std::get<nlohmann::json>(request.body));
}

bridge::Plugin bench_plugin(std::shared_ptr<const std::string> large,
                            std::function<void(const nlohmann::json&)> report) {
  bridge::Plugin plugin{"bench", {}};
  plugin.commands.emplace("echo", [](bridge::CommandCall call, bridge::Responder respond) {
    respond(echo(call.request));
  });
  plugin.commands.emplace("large", [large](bridge::CommandCall, bridge::Responder respond) {
    respond(bridge::BridgeResult::json(*large));
  });
  plugin.commands.emplace("report", bridge::json_command([report](const bridge::CommandCall& call) {
    report(call.args());
    return nlohmann::json(nullptr);
  }));
  return plugin;
}

constexpr std::string_view route_command = "plugin:bench|route-";
constexpr std::string_view route_large = "plugin:bench|route-large";

bridge::BridgeResult route_result(const bridge::BridgeRequest& call, const std::string& large) {
  return call.command == route_large ? bridge::BridgeResult::json(large) : echo(call);
}

// The bridge's scheme handler, with route calls taken by the route floor.
// The command is still percent-encoded in the address.
platform::SchemeHandler with_scheme_route(platform::SchemeHandler bridge, Floor& floor) {
  return [bridge = std::move(bridge), &floor](std::weak_ptr<platform::WebView> view, platform::SchemeRequest request,
                                              platform::SchemeResponder respond) {
    if (request.uri.find("%7Croute-") == std::string::npos) return bridge(view, std::move(request), respond);
    auto call = bridge::read_scheme_request(std::move(request));
    if (!call) return respond(std::move(call.error()));
    auto shared = std::make_shared<bridge::BridgeRequest>(std::move(*call));
    floor.handover.post([&floor, shared, respond] { respond(bridge::result_answer(route_result(*shared, *floor.large))); });
  };
}

// The bridge's message handler, with route calls taken by the route floor.
platform::MessageHandler with_message_route(platform::MessageHandler bridge, Floor& floor) {
  return [bridge = std::move(bridge), &floor](std::weak_ptr<platform::WebView> view, platform::PostedMessage message,
                                              platform::MessageReply reply) {
    if (message.body.find(route_command) == std::string::npos) {
      return bridge(view, std::move(message), std::move(reply));
    }
    // Read on the worker, as the bridge reads a posted message.
    floor.handover.post([&floor, message = std::move(message), reply = std::move(reply)] {
      auto call = bridge::read_posted_message(message);
      if (!call) {
        if (auto& refusal = call.error()) reply(std::move(*refusal));
        return;
      }
      reply(bridge::settle_answer(route_result(*call, *floor.large), call->callback, call->error));
    });
  };
}

int run(const Arguments& args) {
  const std::filesystem::path page(args.page);
  auto server = tools::HomeServer::start({
      .root = page.parent_path().empty() ? "." : page.parent_path().string(),
      .home_domain = std::string(build::home_domain),
      .file_headers = tools::cross_origin_isolation_headers,
  });
  if (!server) {
    std::cerr << "bench_bridge_host: " << server.error() << "\n";
    return 2;
  }

  auto key = bridge::InvokeKey::generate();
  auto config = config::application_config();
  // The query tells the page which transport its calls take.
  config.windows.at(0).window.url = "https://" + std::string(build::home_domain) + "/" + page.filename().string() +
                             (args.scheme ? "?transport=scheme" : "?transport=message") +
                             (args.profile.empty() ? "" : "&profile=" + args.profile);
  auto context = build_context(std::move(config), config::package_info());
  auto grants = bridge::build_grant_table(bench_commands, bridge::notification_grant, build::home_domain);
  if (!key || !context || !grants) {
    std::cerr << "bench_bridge_host: start-up failed\n";
    return 1;
  }

  platform::Application* application = nullptr;
  int status = 1;
  bridge::PluginRegistry plugins;
  // Written once, up front: the bench times the bridge, not the JSON writer.
  const auto large = std::make_shared<const std::string>(bridge::to_json_text(records(large_records)));
  Floor floor{.large = large};
  plugins.add(bench_plugin(large, [&](const nlohmann::json& figures) {
    std::cout << figures.dump() << std::endl;
    status = figures.contains("error") ? 1 : 0;
    platform::gtk::run_on_main_loop([&] { application->exit(status); });
  }));
  const auto init_scripts = bridge::init_scripts(page_script_values(*context), *key);
  auto runtime = bridge::BridgeRuntime::create({
      .key = std::move(*key),
      .grants = std::move(*grants),
      .plugins = std::move(plugins),
      .frontend = context->frontend_location,
      .write_error_line = [](std::string_view line) { std::cerr << line << "\n"; },
  });

  // On time-out, the page's title tells how far it got.
  struct Watch {
    platform::Application*& application;
    const Floor& floor;
  } watch{application, floor};
  g_timeout_add_seconds(
      args.timeout,
      [](gpointer data) -> gboolean {
        const auto* watch = static_cast<const Watch*>(data);
        const char* title = watch->floor.view ? webkit_web_view_get_title(watch->floor.view) : nullptr;
        std::cout << nlohmann::json{{"error", "timed out at \"" + std::string(title ? title : "") + "\""}}.dump()
                  << std::endl;
        if (watch->application) watch->application->exit(1);
        return G_SOURCE_REMOVE;
      },
      &watch);

  // The server's certificate is a throw-away one, accepted here only.
  platform::gtk::GtkPlatform platform({
      .single_instance = false,
      .proxy = (*server)->proxy_url(),
      .ignore_tls_errors = true,
      .on_web_view_created = [&floor](WebKitWebView* view) { install_floor(view, floor); },
  });
  auto ran = platform.run({
      .identifier = context->config.identifier,
      .application_name = context->package.name,
      .data_directory_name = std::string(config::data_directory_name),
      .menu = {},
      .setup = [&](platform::Application& app) -> std::expected<void, std::string> {
        application = &app;
        return app.create_window({
            .window = context->config.windows.at(0).window,
            .navigation_hook =
                [](const platform::NavigationRequest&) { return platform::NavigationAnswer{.allow = true}; },
            .page_load_hook = {},
            .init_scripts = init_scripts,
            .ipc_scheme = args.scheme ? with_scheme_route(runtime->scheme_handler(), floor) : platform::SchemeHandler{},
            .ipc_message = with_message_route(runtime->message_handler(), floor),
        });
      },
  });
  runtime->shutdown();
  if (!ran) {
    std::cerr << "bench_bridge_host: " << ran.error() << "\n";
    return 1;
  }
  return *ran;
}

}  // namespace
}  // namespace veltrano::bench

int main(int argc, char** argv) {
  auto args = veltrano::bench::parse_arguments(argc, argv);
  if (!args) {
    std::cerr << "usage: bench_bridge_host --page FILE [--transport scheme|message] [--timeout SECONDS]"
                 " [--profile bridge|route|handover|bare]\n";
    return 2;
  }
  return veltrano::bench::run(*args);
}
