#pragma once
// One client connection of the home server, served with blocking GIO calls
// on its own thread: plain proxy requests, and CONNECT tunnels whose TLS ends
// here.
#include <gio/gio.h>

#include <functional>
#include <string>

#include "home_site.h"

namespace veltrano::tools {

struct ConnectionContext {
  const Site& site;
  GTlsCertificate* certificate;  // for the home domain and its sub-domains
  GCancellable* cancellable;     // cancelled when the server stops
  std::function<void(const std::string& method, const std::string& url, int status)> report;
};

// Returns when the client closes, goes quiet past the socket's timeout,
// breaks the protocol, or the server stops.
void serve_connection(GSocketConnection* connection, const ConnectionContext& context);

}  // namespace veltrano::tools
