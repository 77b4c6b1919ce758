/*
 * Reads scheme requests and writes their answers. read_scheme_request sorts by method and passes a
 * POST to the decoder; whatever yields no call comes back as a finished response. For a decoded
 * call, scheme_responder later turns the result into a response through result_answer. The
 * responses share one helper that adds the CORS headers.
 */
#include "bridge/scheme_transport.h"

#include "bridge/scheme_request_decoding.h"

namespace veltrano::bridge {
namespace {

platform::SchemeResponse answer(int status, std::vector<platform::Header> headers, std::string body) {
  headers.push_back({"access-control-allow-origin", "*"});
  // Without this a cross-origin page could not read the header that tells "ok" from "error".
  headers.push_back({"access-control-expose-headers", std::string(header::response)});
  return {status, std::move(headers), std::move(body)};
}

platform::Header content_type(std::string_view type) {
  return {std::string(header::content_type), std::string(type)};
}

// The page's custom headers make the browser ask first; the wildcard admits them.
platform::SchemeResponse preflight_answer() { return answer(200, {{"access-control-allow-headers", "*"}}, {}); }

}  // namespace

// The body moves out of the result: a large answer is not copied.
platform::SchemeResponse result_answer(BridgeResult result) {
  if (auto* text = std::get_if<JsonText>(&result.outcome)) {
    return answer(200, {content_type(json_type), {std::string(header::response), "ok"}}, std::move(text->text));
  }
  if (auto* bytes = std::get_if<RawBytes>(&result.outcome)) {
    return answer(200, {content_type(octet_stream_type), {std::string(header::response), "ok"}},
                  std::move(bytes->data));
  }
  // A failed command is also a 200; only the header marks it. The outcome must hold an ErrorValue
  // here, or std::get throws.
  return answer(200, {content_type(json_type), {std::string(header::response), "error"}},
                to_json_text(std::get<ErrorValue>(result.outcome).value));
}

platform::SchemeResponse text_answer(int status, std::string_view text) {
  return answer(status, {content_type(plain_text_type)}, std::string(text));
}

SchemeReading read_scheme_request(platform::SchemeRequest request) {
  if (request.method == "OPTIONS") return std::unexpected(preflight_answer());
  if (request.method != "POST") return std::unexpected(text_answer(405, scheme_text::method_not_allowed));
  auto decoded = decode_scheme_request(std::move(request));
  // The decoder's text becomes the body, so the page learns which check failed.
  if (!decoded) return std::unexpected(text_answer(500, decoded.error()));
  return std::move(*decoded);
}

Responder scheme_responder(platform::SchemeResponder respond) {
  return Responder([respond = std::move(respond)](BridgeResult result) { respond(result_answer(std::move(result))); });
}

}  // namespace veltrano::bridge
