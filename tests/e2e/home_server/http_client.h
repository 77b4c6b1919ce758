#pragma once
// A blocking HTTP/1.1 client over GIO for talking to the home server the way
// a web view's network process does: absolute-form requests to the proxy, or
// CONNECT and then TLS through the tunnel.
#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/freedesktop/glib_ptr.h"

namespace veltrano::tools::testing {

struct HttpResponse {
  int status = 0;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;

  std::string header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string("<none>") : it->second;
  }
};

class HttpClient {
 public:
  // Connects to 127.0.0.1 at the port of `proxy_url` ("http://127.0.0.1:PORT").
  // Every read and write gives up after ten seconds.
  explicit HttpClient(const std::string& proxy_url);
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  bool connected() const { return connection_ != nullptr; }
  bool send(std::string_view raw);
  // The next response; a HEAD response has no body. Nothing when the
  // connection ended or did not carry a well-formed response.
  std::optional<HttpResponse> read_response(bool head_request = false);
  // True when the server ends the connection (an orderly end of stream)
  // without sending anything more.
  bool sees_close();

  // CONNECT host:port, and on a 200 answer TLS through the tunnel, naming
  // `host` as the server. Any certificate is accepted; what was wrong with it
  // is kept.
  bool open_tunnel(const std::string& host, int port = 443);
  GTlsCertificateFlags certificate_errors() const { return certificate_errors_; }

 private:
  // Appends what arrives to the buffer: the count, 0 at the end of the
  // stream, negative on an error or a timeout.
  gssize read_more();
  GIOStream* stream() const;

  platform::GObjectPtr<GSocketConnection> connection_;
  platform::GObjectPtr<GIOStream> tls_;
  GTlsCertificateFlags certificate_errors_ = GTlsCertificateFlags(0);
  std::string buffer_;
};

}  // namespace veltrano::tools::testing
