#include "home_server.h"

#include <gio/gio.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "home_connection.h"
#include "home_site.h"
#include "platform/freedesktop/glib_ptr.h"

namespace veltrano::tools {
namespace {

using platform::GCharPtr;
using platform::GErrorPtr;
using platform::GObjectPtr;
using platform::out_ptr;

// Each connection has a thread; past this many, new ones are closed at once.
constexpr std::size_t max_connections = 64;

std::string message_of(const GErrorPtr& error) { return error ? error->message : "unknown error"; }

// A private folder (mode 0700) removed with everything in it.
class TempDir {
 public:
  static std::expected<TempDir, std::string> create() {
    GErrorPtr error;
    GCharPtr path(g_dir_make_tmp("veltrano-drive-XXXXXX", out_ptr(error)));
    if (!path) return std::unexpected("cannot create a temporary folder: " + message_of(error));
    return TempDir(path.get());
  }
  TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  TempDir& operator=(TempDir&&) = delete;
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// A fresh self-signed certificate for the home domain and every name under
// it. The key lives on disk only until it is loaded.
std::expected<GObjectPtr<GTlsCertificate>, std::string> make_certificate(const std::string& domain) {
  auto dir = TempDir::create();
  if (!dir) return std::unexpected(dir.error());
  const std::string key = (dir->path() / "key.pem").string();
  const std::string cert = (dir->path() / "cert.pem").string();
  const std::string subject = "/CN=" + domain;
  const std::string names = "subjectAltName=DNS:" + domain + ",DNS:*." + domain;
  const char* argv[] = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-days", "30", "-subj", subject.c_str(), "-addext", names.c_str(),
                        "-keyout", key.c_str(), "-out", cert.c_str(), nullptr};

  GErrorPtr error;
  GCharPtr errors;
  gint wait_status = 0;
  const gboolean ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL),
                                    nullptr, nullptr, nullptr, out_ptr(errors), &wait_status, out_ptr(error));
  if (!ran) return std::unexpected("cannot run openssl: " + message_of(error));
  if (!g_spawn_check_wait_status(wait_status, out_ptr(error))) {
    return std::unexpected("openssl could not make a certificate: " + std::string(errors ? errors.get() : ""));
  }
  GObjectPtr<GTlsCertificate> certificate(g_tls_certificate_new_from_files(cert.c_str(), key.c_str(), out_ptr(error)));
  if (!certificate) return std::unexpected("cannot load the generated certificate: " + message_of(error));
  return certificate;
}

struct Worker {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done;
};

}  // namespace

struct HomeServer::Impl {
  Site site;
  int idle_timeout_seconds = 30;
  GObjectPtr<GTlsCertificate> certificate;
  std::uint16_t port = 0;

  // The socket that holds the port: bound while the server is down (a
  // connection to a port without a listener is refused), listening while up.
  GObjectPtr<GSocket> socket;
  // While up: the listener, and what cuts its connections when it goes down.
  GObjectPtr<GSocketListener> listener;
  GObjectPtr<GCancellable> cancellable;
  std::thread acceptor;
  // Touched only by the acceptor thread, then once that thread has ended.
  std::list<Worker> workers;
  std::mutex accepting_mutex;  // one change of state at a time

  std::mutex observer_mutex;
  Observer observer;

  explicit Impl(Site s) : site(std::move(s)) {}

  void report(const std::string& method, const std::string& url, int status) {
    std::lock_guard lock(observer_mutex);
    if (observer) observer(method, url, status);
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
    if (!g_socket_listen(socket.get(), out_ptr(error))) return std::unexpected("cannot listen: " + message_of(error));
    listener.reset(g_socket_listener_new());
    if (!g_socket_listener_add_socket(listener.get(), socket.get(), nullptr, out_ptr(error))) {
      listener.reset();
      return std::unexpected("cannot listen: " + message_of(error));
    }
    cancellable.reset(g_cancellable_new());
    try {
      acceptor = std::thread([this, l = listener.get(), c = cancellable.get()] { accept_loop(l, c); });
    } catch (const std::system_error& e) {
      g_socket_listener_close(listener.get());
      listener.reset();
      return std::unexpected(std::string("cannot start the server thread: ") + e.what());
    }
    return {};
  }

  // Stops listening and cuts every open connection; the port is let go of.
  void bring_down() {
    // Cancelling wakes the acceptor and every blocked read, write and handshake.
    g_cancellable_cancel(cancellable.get());
    if (acceptor.joinable()) acceptor.join();
    g_socket_listener_close(listener.get());
    for (auto& worker : workers) worker.thread.join();
    workers.clear();
    listener.reset();
    cancellable.reset();
    socket.reset();
  }

  void accept_loop(GSocketListener* from, GCancellable* stop) {
    for (;;) {
      GObjectPtr<GSocketConnection> connection(g_socket_listener_accept(from, nullptr, stop, nullptr));
      if (!connection) {
        if (g_cancellable_is_cancelled(stop)) return;
        // Typically out of file descriptors: give open connections a moment
        // to end rather than spin.
        g_usleep(10 * 1000);
        continue;
      }
      reap_finished_workers();
      if (workers.size() >= max_connections) continue;  // dropping it closes it

      GSocket* accepted = g_socket_connection_get_socket(connection.get());
      g_socket_set_timeout(accepted, static_cast<guint>(idle_timeout_seconds));
      // Replies go out as a head and then a body; without this the body can
      // wait for the peer's delayed acknowledgement.
      g_socket_set_option(accepted, IPPROTO_TCP, TCP_NODELAY, 1, nullptr);

      auto done = std::make_shared<std::atomic<bool>>(false);
      try {
        std::thread thread([this, done, stop, raw = connection.get()] {
          {
            GObjectPtr<GSocketConnection> owned(raw);
            serve_connection(owned.get(), ConnectionContext{site, certificate.get(), stop,
                                                            [this](const std::string& method,
                                                                   const std::string& url, int status) {
                                                              report(method, url, status);
                                                            }});
          }
          done->store(true);
        });
        connection.release();  // now owned by the thread
        workers.push_back({std::move(thread), std::move(done)});
      } catch (const std::system_error&) {
        // No thread to be had: the connection closes unanswered.
      }
    }
  }

  void reap_finished_workers() {
    for (auto it = workers.begin(); it != workers.end();) {
      if (it->done->load()) {
        it->thread.join();
        it = workers.erase(it);
      } else {
        ++it;
      }
    }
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
  auto certificate = make_certificate(site->home_domain());
  if (!certificate) return std::unexpected(certificate.error());

  auto impl = std::make_unique<Impl>(std::move(*site));
  impl->idle_timeout_seconds = options.idle_timeout_seconds;
  impl->certificate = std::move(*certificate);
  if (auto bound = impl->bind_port(); !bound) return std::unexpected(bound.error());
  if (!options.refuse_connections) {
    if (auto up = impl->bring_up(); !up) return std::unexpected(up.error());
  }
  return std::unique_ptr<HomeServer>(new HomeServer(std::move(impl)));
}

HomeServer::~HomeServer() {
  std::lock_guard lock(impl_->accepting_mutex);
  if (impl_->listener) impl_->bring_down();
}

std::expected<void, std::string> HomeServer::set_accepting(bool accepting) {
  std::lock_guard lock(impl_->accepting_mutex);
  const bool up = impl_->listener != nullptr;
  if (accepting == up) return {};
  if (accepting) return impl_->bring_up();
  impl_->bring_down();
  // The same port again, refusing: a kept-alive client must find it down,
  // not taken by someone else.
  return impl_->bind_port();
}

std::string HomeServer::proxy_url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void HomeServer::set_observer(Observer observer) {
  std::lock_guard lock(impl_->observer_mutex);
  impl_->observer = std::move(observer);
}

}  // namespace veltrano::tools
