#include "home_server.h"

#include <libsoup/soup.h>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "home_site.h"
#include "platform/freedesktop/glib_ptr.h"
#include "throwaway_certificate.h"
#include "url/url.h"

namespace veltrano::tools {
namespace {

using platform::GBytesPtr;
using platform::GErrorPtr;
using platform::GMainContextPtr;
using platform::GMainLoopPtr;
using platform::GObjectPtr;
using platform::GSourcePtr;
using platform::out_ptr;
using platform::SignalConnection;

// The address an answer is reported under, kept on its message.
constexpr const char* reported_url_key = "veltrano-reported-url";

std::string message_of(const GErrorPtr& error) { return error ? error->message : "unknown error"; }

// A host as it is served: lower case, without a trailing dot. Nothing when
// it is no host name.
std::optional<std::string> served_host(const char* host) {
  if (!host || !*host) return std::nullopt;
  const auto parsed = url::parse("http://" + std::string(host) + "/");
  if (!parsed || parsed->hostname_view().empty()) return std::nullopt;
  std::string name(parsed->hostname_view());
  if (name.ends_with('.')) name.pop_back();
  if (name.empty()) return std::nullopt;
  return name;
}

// HTTP/1.0 keeps nothing alive here; HTTP/1.1 does unless the client says
// otherwise.
bool keeps_alive(SoupServerMessage* message) {
  return soup_server_message_get_http_version(message) == SOUP_HTTP_1_1 &&
         !soup_message_headers_header_contains(soup_server_message_get_request_headers(message), "Connection",
                                               "close");
}

// A file's bytes, mapped rather than read.
std::optional<GBytesPtr> map_file(const std::filesystem::path& path) {
  GMappedFile* mapped = g_mapped_file_new(path.c_str(), FALSE, nullptr);
  if (!mapped) return std::nullopt;
  GBytesPtr bytes(g_mapped_file_get_bytes(mapped));
  g_mapped_file_unref(mapped);
  return bytes;
}

}  // namespace

struct HomeServer::Impl {
  Site site;
  int idle_timeout_seconds = 30;
  GObjectPtr<GTlsCertificate> certificate;
  std::uint16_t port = 0;

  // The server runs on its own thread, in its own main context.
  GMainContextPtr context{g_main_context_new()};
  GMainLoopPtr loop{g_main_loop_new(context.get(), FALSE)};
  std::thread thread;

  // From here to `detached`, touched on the server thread only.
  GObjectPtr<SoupServer> server;
  SignalConnection request_started;
  // The socket that holds the port: bound while the server is down (a
  // connection to a port without a listener is refused), listening while up.
  GObjectPtr<GSocket> socket;
  bool up = false;
  // Connections taken over from the server: a tunnel in its TLS handshake,
  // or an answer being cut off. Each ends on its own or when the server
  // goes down.
  struct Detached {
    GObjectPtr<GIOStream> stream;
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    GObjectPtr<GSocketAddress> local, remote;  // of a tunnel
    GBytesPtr body;                             // what a cut-off answer still sends
    bool hold = false;                          // then stays open, silent, until the client goes
    char discarded[256];                        // what a held connection's client still sends
  };
  std::map<GIOStream*, Detached> detached;
  // Tunnels the server serves, by the client's address: a socket's timeout
  // does not reach through TLS, so each has a timer that closes it once it
  // has been quiet too long.
  struct Tunnel {
    GObjectPtr<GIOStream> stream;
    GSourcePtr quiet;
    Tunnel() = default;
    Tunnel(Tunnel&&) = default;
    Tunnel& operator=(Tunnel&&) = default;
    ~Tunnel() { stop_timer(); }
    void stop_timer() {
      if (quiet) g_source_destroy(quiet.get());
      quiet.reset();
    }
  };
  std::map<std::string, Tunnel> tunnels;

  std::mutex observer_mutex;
  Observer observer;

  explicit Impl(Site s) : site(std::move(s)) {}

  // Runs `task` on the server thread and waits for it.
  template <typename Task>
  auto on_server_thread(Task task) -> decltype(task()) {
    std::packaged_task<decltype(task())()> packaged(std::move(task));
    auto result = packaged.get_future();
    post([&packaged] { packaged(); });
    return result.get();
  }

  // Queues `task` on the server thread's loop, never running it in place.
  void post(std::function<void()> task) {
    GSourcePtr idle(g_idle_source_new());
    g_source_set_callback(
        idle.get(),
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)), platform::delete_user_data<std::function<void()>>);
    g_source_attach(idle.get(), context.get());
  }

  // The server thread: starts serving (or only holds the port, when
  // `refusing`), tells `started` how that went, and serves until the loop
  // is quit.
  void run(bool refusing, std::promise<std::expected<void, std::string>> started) {
    g_main_context_push_thread_default(context.get());
    auto result = set_up(refusing);
    const bool serving = result.has_value();
    started.set_value(std::move(result));
    if (serving) g_main_loop_run(loop.get());
    bring_down();
    // What was cut still finishes its callbacks before the server goes.
    while (!detached.empty()) g_main_context_iteration(context.get(), TRUE);
    request_started.disconnect();
    server.reset();
    while (g_main_context_iteration(context.get(), FALSE)) {
    }
    g_main_context_pop_thread_default(context.get());
  }

  std::expected<void, std::string> set_up(bool refusing) {
    server.reset(static_cast<SoupServer*>(g_object_new(SOUP_TYPE_SERVER, nullptr)));
    soup_server_add_handler(
        server.get(), nullptr,
        [](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) {
          static_cast<Impl*>(self)->answer(message);
        },
        this, nullptr);
    request_started = SignalConnection(
        server.get(), "request-started",
        G_CALLBACK(+[](SoupServer*, SoupServerMessage* message, gpointer self) {
          static_cast<Impl*>(self)->start_request(message);
        }),
        this);
    if (auto bound = bind_port(); !bound) return bound;
    if (!refusing) return bring_up();
    return {};
  }

  // A fresh TCP socket on 127.0.0.1:`port` (0: any free port), bound only.
  std::expected<void, std::string> bind_port() {
    GErrorPtr error;
    GObjectPtr<GSocket> made(
        g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, out_ptr(error)));
    if (!made) return std::unexpected("cannot make a socket: " + message_of(error));
    GObjectPtr<GInetAddress> loopback(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
    GObjectPtr<GSocketAddress> address(g_inet_socket_address_new(loopback.get(), port));
    if (!g_socket_bind(made.get(), address.get(), TRUE, out_ptr(error))) {
      return std::unexpected("cannot bind 127.0.0.1:" + std::to_string(port) + ": " + message_of(error));
    }
    GObjectPtr<GSocketAddress> local(g_socket_get_local_address(made.get(), out_ptr(error)));
    if (!local) return std::unexpected("cannot read the bound address: " + message_of(error));
    port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local.get()));
    socket = std::move(made);
    return {};
  }

  std::expected<void, std::string> bring_up() {
    GErrorPtr error;
    if (!g_socket_listen(socket.get(), out_ptr(error)) ||
        !soup_server_listen_socket(server.get(), socket.get(), SoupServerListenOptions(0), out_ptr(error))) {
      return std::unexpected("cannot listen: " + message_of(error));
    }
    up = true;
    return {};
  }

  // Stops listening and cuts every open connection; the port is let go of.
  void bring_down() {
    if (!socket) return;
    soup_server_disconnect(server.get());
    // The server lets go of the listening socket without closing it.
    g_socket_close(socket.get(), nullptr);
    socket.reset();
    for (auto& [stream, entry] : detached) g_cancellable_cancel(entry.cancellable.get());
    for (auto& [client, tunnel] : tunnels) g_io_stream_close(tunnel.stream.get(), nullptr, nullptr);
    tunnels.clear();
    up = false;
  }

  void report(SoupServerMessage* message) {
    const char* method = soup_server_message_get_method(message);
    const auto* url = static_cast<const char*>(g_object_get_data(G_OBJECT(message), reported_url_key));
    std::lock_guard lock(observer_mutex);
    if (observer) {
      observer(method ? method : "", url ? url : "", static_cast<int>(soup_server_message_get_status(message)));
    }
  }

  void start_request(SoupServerMessage* message) {
    // Tunnelled connections come without a socket of their own; theirs got
    // its timeout with the CONNECT.
    if (GSocket* accepted = soup_server_message_get_socket(message)) {
      g_socket_set_timeout(accepted, static_cast<guint>(idle_timeout_seconds));
    } else if (const auto tunnel = tunnels.find(client_of(message)); tunnel != tunnels.end()) {
      tunnel->second.stop_timer();
      g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage* m, gpointer self) {
                         auto* impl = static_cast<Impl*>(self);
                         impl->time_quiet(impl->client_of(m));
                       }),
                       this);
    }
    // Every answer is reported once its head is out, whoever made it.
    g_signal_connect(message, "wrote-headers", G_CALLBACK(+[](SoupServerMessage* m, gpointer self) {
                       static_cast<Impl*>(self)->report(m);
                     }),
                     this);
  }

  void answer(SoupServerMessage* message) {
    GUri* uri = soup_server_message_get_uri(message);
    const std::string method = soup_server_message_get_method(message);
    const auto host = served_host(g_uri_get_host(uri));
    const std::string host_text = host ? *host : std::string(g_uri_get_host(uri));
    const int port_number = g_uri_get_port(uri);
    const std::string port_text = ":" + std::to_string(port_number);
    if (method == SOUP_METHOD_CONNECT) return open_tunnel(message, host, host_text + port_text);

    // The server knows a request from inside a tunnel as https: the tunnel's
    // TLS ends here before the server reads it.
    const std::string scheme = g_uri_get_scheme(uri);
    const bool default_port = (scheme == "http" && port_number == 80) || (scheme == "https" && port_number == 443);
    std::string url = scheme + "://" + host_text + (default_port ? "" : port_text) + g_uri_get_path(uri);
    if (const char* query = g_uri_get_query(uri)) url += "?" + std::string(query);
    g_object_set_data_full(G_OBJECT(message), reported_url_key, g_strdup(url.c_str()), g_free);
    if (!host) return send(message, text_reply(400, "malformed host"), false);
    if (scheme != "http" && scheme != "https") return send(message, text_reply(400, "unsupported scheme"), false);
    send(message, site.answer(method, *host, g_uri_get_path(uri)), keeps_alive(message));
  }

  void send(SoupServerMessage* message, Reply reply, bool keep_alive) {
    std::optional<GBytesPtr> file;
    if (reply.file) {
      file = map_file(*reply.file);
      if (!file) reply = text_reply(404, reply.file->filename().string());
    }
    soup_server_message_set_status(message, static_cast<guint>(reply.status), nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    for (const auto& [name, value] : reply.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    if (!keep_alive) soup_message_headers_replace(headers, "Connection", "close");
    const std::size_t length = file ? g_bytes_get_size(file->get()) : reply.body.size();
    // Set even for HEAD, which is answered without its body.
    soup_message_headers_set_content_length(headers, static_cast<goffset>(length));

    SoupMessageBody* body = soup_server_message_get_response_body(message);
    const bool head_only = std::string_view(soup_server_message_get_method(message)) == SOUP_METHOD_HEAD;
    if (reply.break_off_after && file && !head_only) {
      // The head announces every byte; once it is out, the connection is
      // taken over, sent part of the body and closed (or held).
      const std::size_t sent = std::min<std::size_t>(*reply.break_off_after, length);
      struct BreakOff {
        Impl* self;
        GBytesPtr part;
        bool hold;
      };
      g_signal_connect_data(message, "wrote-headers", G_CALLBACK(+[](SoupServerMessage* m, gpointer data) {
                              auto* cut = static_cast<BreakOff*>(data);
                              cut->self->break_off(m, std::move(cut->part), cut->hold);
                            }),
                            new BreakOff{this, GBytesPtr(g_bytes_new_from_bytes(file->get(), 0, sent)), reply.hold},
                            platform::delete_closure_data<BreakOff>, GConnectFlags(0));
      return;
    }
    if (file) {
      soup_message_body_append_bytes(body, file->get());
    } else {
      soup_message_body_append(body, SOUP_MEMORY_COPY, reply.body.data(), reply.body.size());
    }
    soup_message_body_complete(body);
  }

  Detached& detach(GObjectPtr<GIOStream> stream) {
    GIOStream* key = stream.get();
    auto& entry = detached[key];
    entry.stream = std::move(stream);
    return entry;
  }

  // Ends a taken-over connection and forgets it.
  void close_detached(GIOStream* stream) {
    const auto it = detached.find(stream);
    if (it == detached.end()) return;
    g_io_stream_close(stream, nullptr, nullptr);
    detached.erase(it);
  }

  void break_off(SoupServerMessage* message, GBytesPtr part, bool hold) {
    GObjectPtr<GIOStream> stream(soup_server_message_steal_connection(message));
    if (!stream) return;
    auto& entry = detach(std::move(stream));
    entry.body = std::move(part);
    entry.hold = hold;
    g_output_stream_write_all_async(
        g_io_stream_get_output_stream(entry.stream.get()), g_bytes_get_data(entry.body.get(), nullptr),
        g_bytes_get_size(entry.body.get()), G_PRIORITY_DEFAULT, entry.cancellable.get(),
        [](GObject* out, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::pair<Impl*, GIOStream*>> call(static_cast<std::pair<Impl*, GIOStream*>*>(data));
          const bool written = g_output_stream_write_all_finish(G_OUTPUT_STREAM(out), result, nullptr, nullptr);
          const auto it = call->first->detached.find(call->second);
          if (written && it != call->first->detached.end() && it->second.hold) {
            call->first->discard_until_closed(call->second);
          } else {
            call->first->close_detached(call->second);
          }
        },
        new std::pair<Impl*, GIOStream*>(this, entry.stream.get()));
  }

  // A held connection: whatever the client sends is read and dropped until
  // it goes away, or the server goes down and cancels the read.
  void discard_until_closed(GIOStream* stream) {
    const auto it = detached.find(stream);
    if (it == detached.end()) return;
    g_input_stream_read_async(
        g_io_stream_get_input_stream(stream), it->second.discarded, sizeof it->second.discarded, G_PRIORITY_DEFAULT,
        it->second.cancellable.get(),
        [](GObject* in, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::pair<Impl*, GIOStream*>> call(static_cast<std::pair<Impl*, GIOStream*>*>(data));
          const gssize read = g_input_stream_read_finish(G_INPUT_STREAM(in), result, nullptr);
          if (read > 0) {
            call->first->discard_until_closed(call->second);
          } else {
            call->first->close_detached(call->second);
          }
        },
        new std::pair<Impl*, GIOStream*>(this, stream));
  }

  void open_tunnel(SoupServerMessage* message, const std::optional<std::string>& host, const std::string& authority) {
    g_object_set_data_full(G_OBJECT(message), reported_url_key, g_strdup(authority.c_str()), g_free);
    if (!host) return send(message, text_reply(400, "malformed CONNECT target"), false);
    if (!is_home_host(*host, site.home_domain())) {
      return send(message, text_reply(502, *host + " is not served here"), false);
    }
    soup_server_message_set_status(message, SOUP_STATUS_OK, "Connection established");
    g_signal_connect(message, "wrote-body", G_CALLBACK(+[](SoupServerMessage* m, gpointer self) {
                       static_cast<Impl*>(self)->start_tls(m);
                     }),
                     this);
  }

  // The tunnel is open: the client speaks TLS next, which ends here; the
  // HTTP inside goes back to the server.
  void start_tls(SoupServerMessage* message) {
    const auto owned = [](GSocketAddress* address) {
      return GObjectPtr<GSocketAddress>(address ? G_SOCKET_ADDRESS(g_object_ref(address)) : nullptr);
    };
    auto local = owned(soup_server_message_get_local_address(message));
    auto remote = owned(soup_server_message_get_remote_address(message));
    GObjectPtr<GIOStream> raw(soup_server_message_steal_connection(message));
    if (!raw) return;
    GErrorPtr error;
    GObjectPtr<GIOStream> tls(g_tls_server_connection_new(raw.get(), certificate.get(), out_ptr(error)));
    if (!tls) {
      g_io_stream_close(raw.get(), nullptr, nullptr);
      return;
    }
    // Clients routinely drop kept-alive connections without a TLS goodbye.
    g_tls_connection_set_require_close_notify(G_TLS_CONNECTION(tls.get()), FALSE);
    auto& entry = detach(std::move(tls));
    entry.local = std::move(local);
    entry.remote = std::move(remote);
    g_tls_connection_handshake_async(
        G_TLS_CONNECTION(entry.stream.get()), G_PRIORITY_DEFAULT, entry.cancellable.get(),
        [](GObject* source, GAsyncResult* result, gpointer self) {
          static_cast<Impl*>(self)->tunnel_ready(G_IO_STREAM(source), result);
        },
        this);
  }

  void tunnel_ready(GIOStream* stream, GAsyncResult* result) {
    const bool handshaken = g_tls_connection_handshake_finish(G_TLS_CONNECTION(stream), result, nullptr);
    const auto it = detached.find(stream);
    if (it == detached.end()) return;
    if (!handshaken || !up ||
        !soup_server_accept_iostream(server.get(), stream, it->second.local.get(), it->second.remote.get(), nullptr)) {
      return close_detached(stream);
    }
    const std::string client = address_text(it->second.remote.get());
    tunnels[client].stream = std::move(it->second.stream);
    detached.erase(it);
    time_quiet(client);
  }

  static std::string address_text(GSocketAddress* address) {
    if (!address || !G_IS_INET_SOCKET_ADDRESS(address)) return {};
    auto* inet = G_INET_SOCKET_ADDRESS(address);
    platform::GCharPtr host(g_inet_address_to_string(g_inet_socket_address_get_address(inet)));
    return std::string(host.get()) + ":" + std::to_string(g_inet_socket_address_get_port(inet));
  }
  std::string client_of(SoupServerMessage* message) {
    return address_text(soup_server_message_get_remote_address(message));
  }

  // Closes the tunnel of `client` unless another request starts within the
  // idle timeout.
  void time_quiet(const std::string& client) {
    const auto tunnel = tunnels.find(client);
    if (tunnel == tunnels.end()) return;
    tunnel->second.stop_timer();
    struct Expiry {
      Impl* self;
      std::string client;
    };
    GSourcePtr timer(g_timeout_source_new_seconds(static_cast<guint>(idle_timeout_seconds)));
    g_source_set_callback(
        timer.get(),
        [](gpointer data) -> gboolean {
          auto* expiry = static_cast<Expiry*>(data);
          const auto it = expiry->self->tunnels.find(expiry->client);
          if (it != expiry->self->tunnels.end()) {
            it->second.quiet.reset();  // this source ends by returning
            GObjectPtr<GIOStream> stream = std::move(it->second.stream);
            expiry->self->tunnels.erase(it);
            g_io_stream_close(stream.get(), nullptr, nullptr);
          }
          return G_SOURCE_REMOVE;
        },
        new Expiry{this, client}, platform::delete_user_data<Expiry>);
    g_source_attach(timer.get(), context.get());
    tunnel->second.quiet = std::move(timer);
  }
};

HomeServer::HomeServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::expected<std::unique_ptr<HomeServer>, std::string> HomeServer::start(HomeServerOptions options) {
  if (options.idle_timeout_seconds <= 0) return std::unexpected("the idle timeout must be positive");
  auto site = Site::open(options.root, options.home_domain, options.file_headers);
  if (!site) return std::unexpected(site.error());
  if (!g_tls_backend_supports_tls(g_tls_backend_get_default())) {
    return std::unexpected("TLS is not available to GIO (is glib-networking installed?)");
  }
  auto certificate = make_throwaway_certificate(site->home_domain());
  if (!certificate) return std::unexpected(certificate.error());

  auto impl = std::make_unique<Impl>(std::move(*site));
  impl->idle_timeout_seconds = options.idle_timeout_seconds;
  impl->certificate = std::move(*certificate);
  std::promise<std::expected<void, std::string>> started;
  auto result = started.get_future();
  try {
    impl->thread = std::thread([raw = impl.get(), refusing = options.refuse_connections,
                                started = std::move(started)]() mutable { raw->run(refusing, std::move(started)); });
  } catch (const std::system_error& e) {
    return std::unexpected(std::string("cannot start the server thread: ") + e.what());
  }
  if (auto ready = result.get(); !ready) {
    impl->thread.join();
    return std::unexpected(ready.error());
  }
  return std::unique_ptr<HomeServer>(new HomeServer(std::move(impl)));
}

HomeServer::~HomeServer() {
  impl_->post([loop = impl_->loop.get()] { g_main_loop_quit(loop); });
  impl_->thread.join();
}

std::expected<void, std::string> HomeServer::set_accepting(bool accepting) {
  return impl_->on_server_thread([this, accepting]() -> std::expected<void, std::string> {
    if (accepting == impl_->up) return {};
    if (accepting) return impl_->bring_up();
    impl_->bring_down();
    // The same port again, refusing: a kept-alive client must find it down,
    // not taken by someone else.
    return impl_->bind_port();
  });
}

std::string HomeServer::proxy_url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void HomeServer::set_observer(Observer observer) {
  std::lock_guard lock(impl_->observer_mutex);
  impl_->observer = std::move(observer);
}

}  // namespace veltrano::tools
