/*
 * Sends raw HTTP bytes to a server on the loopback address and parses the responses, blocking at
 * each step. Reads append to one buffer that outlives a response, so bytes that arrive early wait
 * there for the next call. Sending and reading both ask for the current stream, which is why the
 * same code serves plain requests and, after a tunnel opens, TLS. GLib's error details are
 * dropped: failures show as false or an empty optional, and a failed connect leaves no connection,
 * so check `connected()` before the first send.
 */
#include "http_client.h"

#include <cctype>
#include <cstdlib>

namespace veltrano::tools::testing {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// `data` must point at a flags field that outlives the TLS connection. TRUE lets the handshake go
// on despite the errors.
gboolean accept_any_certificate(GTlsConnection*, GTlsCertificate*, GTlsCertificateFlags errors, gpointer data) {
  *static_cast<GTlsCertificateFlags*>(data) = errors;
  return TRUE;
}

}  // namespace

HttpClient::HttpClient(const std::string& proxy_url) {
  const auto port = static_cast<guint16>(std::atoi(proxy_url.substr(proxy_url.rfind(':') + 1).c_str()));
  platform::GObjectPtr<GSocketClient> client(g_socket_client_new());
  g_socket_client_set_timeout(client.get(), 10);
  g_socket_client_set_enable_proxy(client.get(), FALSE);  // the server is the proxy
  connection_.reset(g_socket_client_connect_to_host(client.get(), "127.0.0.1", port, nullptr, nullptr));
}

GIOStream* HttpClient::stream() const {
  return tls_ ? tls_.get() : G_IO_STREAM(connection_.get());
}

bool HttpClient::send(std::string_view raw) {
  return g_output_stream_write_all(g_io_stream_get_output_stream(stream()), raw.data(), raw.size(), nullptr,
                                   nullptr, nullptr);
}

gssize HttpClient::read_more() {
  char chunk[16 * 1024];
  const gssize n = g_input_stream_read(g_io_stream_get_input_stream(stream()), chunk, sizeof chunk, nullptr, nullptr);
  if (n > 0) buffer_.append(chunk, static_cast<std::size_t>(n));
  return n;
}

std::optional<HttpResponse> HttpClient::read_response(bool head_request) {
  std::size_t end;
  while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (read_more() <= 0) return std::nullopt;
  }
  const std::string head = buffer_.substr(0, end);
  // The blank line goes too (4 bytes), which leaves the buffer at the first byte of the body.
  buffer_.erase(0, end + 4);

  HttpResponse response;
  std::size_t line_end = head.find("\r\n");
  const std::string status_line = head.substr(0, line_end);
  // Twelve is nine characters of version and space plus three status digits: "HTTP/1.1 200" yields
  // 200.
  if (!(status_line.starts_with("HTTP/1.1 ") || status_line.starts_with("HTTP/1.0 ")) || status_line.size() < 12) {
    return std::nullopt;
  }
  response.status = std::atoi(status_line.substr(9, 3).c_str());
  while (line_end != std::string::npos) {
    // `head` was cut before its final CRLF, so the last field has none: npos then means "take the
    // rest" and ends the loop.
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
    const auto colon = line.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const auto value = line.find_first_not_of(' ', colon + 1);
    // A repeated field overwrites the earlier one.
    response.headers[lower(line.substr(0, colon))] = value == std::string::npos ? "" : line.substr(value);
  }

  if (head_request) return response;
  const auto length = response.headers.find("content-length");
  // Without a Content-Length the body stays empty, and whatever follows the head remains buffered.
  if (length == response.headers.end()) return response;
  const auto size = static_cast<std::size_t>(std::stoull(length->second));
  while (buffer_.size() < size) {
    if (read_more() <= 0) return std::nullopt;
  }
  response.body = buffer_.substr(0, size);
  buffer_.erase(0, size);
  return response;
}

// Leftover bytes count as something sent, so the answer is then false without a read.
bool HttpClient::sees_close() {
  // A read that times out or fails is not a close.
  return buffer_.empty() && read_more() == 0;
}

bool HttpClient::open_tunnel(const std::string& host, int port) {
  const std::string authority = host + ":" + std::to_string(port);
  if (!send("CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n")) return false;
  // Read like a HEAD response: after a 200 to CONNECT the next bytes belong to the tunnel, not to
  // a body.
  const auto established = read_response(true);
  if (!established || established->status != 200) return false;
  platform::GObjectPtr<GSocketConnectable> identity(g_network_address_new(host.c_str(), static_cast<guint16>(port)));
  tls_.reset(g_tls_client_connection_new(G_IO_STREAM(connection_.get()), identity.get(), nullptr));
  if (!tls_) return false;
  // Nothing is verified against the system's trust store, so don't load it.
  g_tls_connection_set_database(G_TLS_CONNECTION(tls_.get()), nullptr);
  // Must be connected before the handshake, which is when the signal fires.
  g_signal_connect(tls_.get(), "accept-certificate", G_CALLBACK(accept_any_certificate), &certificate_errors_);
  return g_tls_connection_handshake(G_TLS_CONNECTION(tls_.get()), nullptr, nullptr);
}

}  // namespace veltrano::tools::testing
