#pragma once
// A loopback HTTP proxy that answers every address of the home domain (and
// its sub-domains, over http and https) from a local folder, so a web view
// pointed at it loads, reloads and follows redirects offline.
//
// Plain http arrives as absolute-form requests; https arrives as CONNECT and
// is terminated here with a throw-away certificate for the home domain and
// its sub-domains, so only a client that ignores TLS errors can use it.
// Requests for any other host get 502. libsoup's server reads and writes the
// HTTP, on a thread of the server's own.
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "home_site.h"

namespace veltrano::tools {

// The two response fields that make a page cross-origin isolated, which
// among other things gives it a finer clock (performance.now()).
inline const HeaderList cross_origin_isolation_headers = {{"Cross-Origin-Opener-Policy", "same-origin"},
                                                          {"Cross-Origin-Embedder-Policy", "require-corp"}};

struct HomeServerOptions {
  std::string root;         // the folder to serve
  std::string home_domain;  // e.g. "veltrano.com"
  // Sent with every file served, e.g. the two fields that make a page
  // cross-origin isolated.
  HeaderList file_headers;
  // A connection that sends or accepts nothing for this long is closed.
  int idle_timeout_seconds = 30;
  // Start with the port taken but every connection refused, as when the
  // site is down; set_accepting(true) brings it up.
  bool refuse_connections = false;
};

class HomeServer {
 public:
  // Generates the certificate (with the `openssl` command), reads
  // `root/_redirects`, and starts listening on 127.0.0.1 at a free port.
  // Requests are served on the server's thread.
  static std::expected<std::unique_ptr<HomeServer>, std::string> start(HomeServerOptions options);

  HomeServer(const HomeServer&) = delete;
  HomeServer& operator=(const HomeServer&) = delete;
  // Stops listening, cuts every open connection and waits for the thread.
  ~HomeServer();

  // "http://127.0.0.1:PORT", for the web context's proxy settings.
  std::string proxy_url() const;

  // Up: connections on the port are served. Down: they are refused, the
  // open ones are cut, and the port stays this server's. Fails only when the
  // port cannot be listened on or kept.
  std::expected<void, std::string> set_accepting(bool accepting);

  // Told about every answer: the method, the full URL (for CONNECT, the
  // "host:port" asked for; both empty when the request line itself was
  // unreadable) and the status sent. Runs on the server thread once the
  // answer's head is out. The destructor waits for a call in progress, so the observer
  // must not wait for the thread that destroys the server.
  using Observer = std::function<void(const std::string& method, const std::string& url, int status)>;
  void set_observer(Observer observer);

 private:
  struct Impl;
  explicit HomeServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace veltrano::tools
