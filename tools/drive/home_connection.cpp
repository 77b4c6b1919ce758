#include "home_connection.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <expected>
#include <fstream>
#include <optional>
#include <string_view>

#include "home_http.h"
#include "platform/freedesktop/glib_ptr.h"

namespace veltrano::tools {
namespace {

using platform::GObjectPtr;

// Far more than any browser sends; a longer head is refused, not buffered.
constexpr std::size_t max_head_size = 64 * 1024;
constexpr std::size_t chunk_size = 64 * 1024;
// How long and how much a closing connection may still be read from.
constexpr guint lingering_seconds = 2;
constexpr std::size_t max_lingering_bytes = 1024 * 1024;

enum class ReadEnd { closed, too_large, broken };

// Buffered reads of request heads and bodies from one stream.
class StreamReader {
 public:
  StreamReader(GInputStream* in, GCancellable* cancellable) : in_(in), cancellable_(cancellable) {}

  // The next request head without its blank line. `closed` when the peer
  // ended the connection between requests.
  std::expected<std::string, ReadEnd> read_head() {
    for (;;) {
      // Stray line breaks between requests are allowed and skipped.
      const auto first = buffer_.find_first_not_of("\r\n");
      buffer_.erase(0, first == std::string::npos ? buffer_.size() : first);
      const auto crlf = buffer_.find("\r\n\r\n");
      const auto lf = buffer_.find("\n\n");
      if (crlf != std::string::npos || lf != std::string::npos) {
        const bool use_crlf = crlf != std::string::npos && (lf == std::string::npos || crlf < lf);
        const std::size_t end = use_crlf ? crlf : lf;
        if (end > max_head_size) return std::unexpected(ReadEnd::too_large);
        std::string head = buffer_.substr(0, end);
        buffer_.erase(0, end + (use_crlf ? 4 : 2));
        return head;
      }
      if (buffer_.size() > max_head_size) return std::unexpected(ReadEnd::too_large);
      const bool was_empty = buffer_.empty();
      if (!fill()) return std::unexpected(was_empty ? ReadEnd::closed : ReadEnd::broken);
    }
  }

  // Reads and drops `count` bytes of a request body.
  bool discard(std::uint64_t count) {
    while (count > 0) {
      if (buffer_.empty() && !fill()) return false;
      const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer_.size()));
      buffer_.erase(0, taken);
      count -= taken;
    }
    return true;
  }

  std::size_t buffered() const { return buffer_.size(); }

 private:
  bool fill() {
    char chunk[16 * 1024];
    const gssize n = g_input_stream_read(in_, chunk, sizeof chunk, cancellable_, nullptr);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  GInputStream* in_;
  GCancellable* cancellable_;
  std::string buffer_;
};

class Connection {
 public:
  explicit Connection(const ConnectionContext& context) : context_(context) {}

  void run(GSocketConnection* socket) {
    StreamReader reader(g_io_stream_get_input_stream(G_IO_STREAM(socket)), context_.cancellable);
    serve(G_IO_STREAM(socket), reader, nullptr);
  }

 private:
  // Answers requests until the connection ends. `tunnel` is the authority a
  // CONNECT asked for when `stream` is the TLS inside it.
  void serve(GIOStream* stream, StreamReader& reader, const Authority* tunnel) {
    GOutputStream* out = g_io_stream_get_output_stream(stream);
    for (;;) {
      auto head = reader.read_head();
      if (!head) {
        if (head.error() == ReadEnd::too_large) refuse(out, 400, "", "", "the request head is too large");
        return;
      }
      auto request = parse_request_head(*head);
      if (!request) {
        refuse(out, 400, "", "", request.error());
        return;
      }
      if (request->method == "CONNECT") {
        if (tunnel) {
          refuse(out, 400, request->method, request->target, "CONNECT inside a tunnel");
          return;
        }
        return open_tunnel(G_SOCKET_CONNECTION(stream), reader, *request);
      }
      if (!answer(out, reader, *request, tunnel)) return;
    }
  }

  // Serves one request; false when the connection must end.
  bool answer(GOutputStream* out, StreamReader& reader, const RequestHead& request, const Authority* tunnel) {
    auto target = parse_request_target(request.target);
    if (!target) return refuse(out, 400, request.method, request.target, target.error());

    std::optional<Authority> authority = target->authority;
    if (!authority) {
      if (const auto host = request.header("host")) {
        auto parsed = parse_authority(*host);
        if (!parsed) return refuse(out, 400, request.method, request.target, parsed.error());
        authority = std::move(*parsed);
      } else if (tunnel) {
        authority = *tunnel;
      } else {
        return refuse(out, 400, request.method, request.target, "no host named");
      }
    }
    const std::string scheme = !target->scheme.empty() ? target->scheme : tunnel ? "https" : "http";
    std::string url = scheme + "://" + authority->text() + target->path;
    if (!target->query.empty()) url += "?" + target->query;

    // The body means nothing here, but it must be read to find the next request.
    if (request.header("transfer-encoding")) {
      return refuse(out, 501, request.method, url, "chunked request bodies are not supported");
    }
    if (const auto length_text = request.header("content-length")) {
      std::uint64_t length = 0;
      const auto [end, error] = std::from_chars(length_text->data(), length_text->data() + length_text->size(), length);
      if (error != std::errc{} || end != length_text->data() + length_text->size()) {
        return refuse(out, 400, request.method, url, "malformed Content-Length");
      }
      if (!reader.discard(length)) return false;
    }

    const bool keep_alive = request.version == "HTTP/1.1" && !request.header_has_token("connection", "close");
    const Reply reply = context_.site.answer(request.method, authority->host, target->path);
    const auto sent = send(out, reply, keep_alive, request.method == "HEAD");
    context_.report(request.method, url, sent.status);
    if (reply.hold) {
      // Silent until the client goes away or the server goes down.
      while (reader.discard(1)) {
      }
      return false;
    }
    return sent.ok && keep_alive;
  }

  void open_tunnel(GSocketConnection* socket, StreamReader& reader, const RequestHead& request) {
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(socket));
    auto authority = parse_authority(request.target);
    if (!authority || !authority->port) {
      refuse(out, 400, request.method, request.target, "malformed CONNECT target");
      return;
    }
    if (!is_home_host(authority->host, context_.site.home_domain())) {
      refuse(out, 502, request.method, authority->text(), authority->host + " is not served here");
      return;
    }
    // The client must wait for the tunnel before speaking TLS.
    if (reader.buffered() > 0) {
      refuse(out, 400, request.method, authority->text(), "data before the tunnel opened");
      return;
    }

    static constexpr std::string_view established = "HTTP/1.1 200 Connection established\r\n\r\n";
    const bool sent = write_all(out, established);
    context_.report(request.method, authority->text(), 200);
    if (!sent) return;

    GObjectPtr<GIOStream> tls(g_tls_server_connection_new(G_IO_STREAM(socket), context_.certificate, nullptr));
    if (!tls) return;
    // Clients routinely drop kept-alive connections without a TLS goodbye.
    g_tls_connection_set_require_close_notify(G_TLS_CONNECTION(tls.get()), FALSE);
    if (!g_tls_connection_handshake(G_TLS_CONNECTION(tls.get()), context_.cancellable, nullptr)) return;
    StreamReader tls_reader(g_io_stream_get_input_stream(tls.get()), context_.cancellable);
    serve(tls.get(), tls_reader, &*authority);
    g_io_stream_close(tls.get(), context_.cancellable, nullptr);
  }

  struct Sent {
    int status;
    bool ok;
  };

  Sent send(GOutputStream* out, Reply reply, bool keep_alive, bool head_only) {
    std::ifstream file;
    if (reply.file) {
      file.open(*reply.file, std::ios::binary);
      if (!file) reply = text_reply(404, reply.file->filename().string());
    }
    const std::uintmax_t length = reply.file && file ? reply.file_size : reply.body.size();
    reply.headers.emplace_back("Content-Length", std::to_string(length));
    reply.headers.emplace_back("Cache-Control", "no-store");
    if (!keep_alive) reply.headers.emplace_back("Connection", "close");

    std::string data = serialize_response_head(reply.status, reply.headers);
    if (!head_only && !file.is_open()) data += reply.body;
    if (!write_all(out, data)) return {reply.status, false};
    if (head_only || !file.is_open()) return {reply.status, true};

    std::string chunk(chunk_size, '\0');
    // A reply that breaks off sends less than it announced, then ends.
    std::uintmax_t left = reply.break_off_after ? std::min(*reply.break_off_after, length) : length;
    while (left > 0) {
      file.read(chunk.data(), static_cast<std::streamsize>(std::min<std::uintmax_t>(left, chunk.size())));
      const auto got = static_cast<std::size_t>(file.gcount());
      // A file that shrank since it was measured: the promised length cannot
      // be met, so the connection has to end.
      if (got == 0 || !write_all(out, std::string_view(chunk.data(), got))) return {reply.status, false};
      left -= got;
    }
    return {reply.status, !reply.break_off_after};
  }

  // Answers with an error and reports it. The connection ends after it, so
  // this is always false, the value `answer` returns for that.
  bool refuse(GOutputStream* out, int status, const std::string& method, const std::string& url, std::string_view why) {
    send(out, text_reply(status, why), false, false);
    context_.report(method, url, status);
    return false;
  }

  bool write_all(GOutputStream* out, std::string_view data) {
    return g_output_stream_write_all(out, data.data(), data.size(), nullptr, context_.cancellable, nullptr) &&
           g_output_stream_flush(out, context_.cancellable, nullptr);
  }

  const ConnectionContext& context_;
};

}  // namespace

void serve_connection(GSocketConnection* connection, const ConnectionContext& context) {
  Connection(context).run(connection);

  // Closing a socket that still holds unread input resets the connection,
  // and the reset can destroy a refusal the client has not read yet. So end
  // our side first and let the client's remaining bytes drain, briefly.
  GSocket* socket = g_socket_connection_get_socket(connection);
  if (!g_socket_shutdown(socket, FALSE, TRUE, nullptr)) return;
  g_socket_set_timeout(socket, std::min(g_socket_get_timeout(socket), lingering_seconds));
  char sink[16 * 1024];
  std::size_t drained = 0;
  while (drained < max_lingering_bytes) {
    const gssize n = g_socket_receive(socket, sink, sizeof sink, context.cancellable, nullptr);
    if (n <= 0) break;
    drained += static_cast<std::size_t>(n);
  }
}

}  // namespace veltrano::tools
