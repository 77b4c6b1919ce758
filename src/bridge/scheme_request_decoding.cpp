/*
 * Decodes a custom-scheme request into a BridgeRequest, or into the error text of the first check
 * that fails. decode_scheme_request fills the result step by step: the command comes from the
 * address, the media type, key, caller and callback ids from the headers, and the arguments from
 * the body. The small helpers return std::expected, so each step either stores its value or passes
 * the text on. The order of the steps decides which error a request with several faults reports.
 */
#include "bridge/scheme_request_decoding.h"

#include "bridge/media_type.h"
#include "bridge/wire_text.h"
#include "support/json_decode.h"
#include "support/utf8_text.h"
#include "url/percent.h"

namespace veltrano::bridge {
namespace {

using Failure = std::unexpected<std::string>;

Failure fail(std::string_view text) { return Failure(std::string(text)); }

// The rules one header goes through: present, readable as text, and then
// whatever `read` makes of it.
struct HeaderRule {
  std::string_view name;
  std::string_view missing;
  std::string_view not_string;
};

// Keeps absent and unreadable apart, so each gets its own text. The result is a view, which a
// caller that keeps the value has to copy.
std::expected<std::string_view, std::string> text_header(const HeaderMap& headers, const HeaderRule& rule) {
  auto value = headers.find(rule.name);
  if (!value) return fail(rule.missing);
  if (!is_visible_ascii(*value)) return fail(rule.not_string);
  return *value;
}

// Adds a third failure to those of text_header: readable text that is no 32-bit decimal number,
// such as "12a" or "4294967296".
std::expected<std::uint32_t, std::string> id_header(const HeaderMap& headers, const HeaderRule& rule,
                                                    std::string_view not_numeric) {
  auto text = text_header(headers, rule);
  if (!text) return std::unexpected(std::move(text.error()));
  auto id = parse_u32_decimal(*text);
  if (!id) return fail(not_numeric);
  return *id;
}

// Step 2: a Content-Type that cannot be read as text counts as absent.
std::expected<MediaType, std::string> content_type(const HeaderMap& headers) {
  auto value = headers.find(header::content_type);
  // The fallback makes the body raw bytes instead of failing the request. Only a readable value
  // that does not parse as a media type is an error.
  if (!value || !is_visible_ascii(*value)) return *parse_media_type(octet_stream_type);
  auto media = parse_media_type(*value);
  if (!media) return fail(decode_text::unknown_content_type);
  return *media;
}

// Step 7. Parameters (a charset, say) do not change how the body is read.
std::expected<RequestBody, std::string> body(const MediaType& media, std::string bytes) {
  // The essence is the type without its parameters, so "application/json; charset=utf-8" takes the
  // JSON branch.
  const std::string essence = media.essence();
  if (essence == octet_stream_type) return RawBytes{std::move(bytes)};
  if (essence == json_type) {
    // A command without arguments may send no body at all; it gets an empty object and the parser
    // is not run.
    if (bytes.empty()) return nlohmann::json::object();
    auto parsed = json_decode::parse(bytes);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    return std::move(*parsed);
  }
  // Reports the whole media type, parameters included, not just the essence compared above.
  return std::unexpected(decode_text::content_type_not_implemented(media.serialise()));
}

}  // namespace

std::string decode_text::content_type_not_implemented(std::string_view media_type) {
  return "content type " + std::string(media_type) + " is not implemented";
}

std::string command_from_uri(std::string_view uri) {
  // Skip "scheme://authority" when the address is a whole one.
  if (!uri.empty() && uri.front() != '/') {
    if (auto scheme_end = uri.find("://"); scheme_end != uri.npos) {
      const std::size_t authority = scheme_end + 3;
      const std::size_t path = uri.find_first_of("/?#", authority);
      // An address that ends with its authority has no path, and so names an empty command.
      uri = path == uri.npos ? std::string_view() : uri.substr(path);
    }
  }
  // Cut before decoding, so that an encoded "%3F" or "%23" stays part of the name instead of
  // ending it.
  uri = uri.substr(0, uri.find_first_of("?#"));
  if (!uri.empty() && uri.front() == '/') uri.remove_prefix(1);
  // Decoding comes first because the escapes may themselves produce ill-formed UTF-8.
  return support::to_well_formed(url::percent_decode(uri));
}

std::expected<BridgeRequest, std::string> decode_scheme_request(platform::SchemeRequest request) {
  static constexpr HeaderRule invoke_key_rule{header::invoke_key, decode_text::missing_invoke_key,
                                              decode_text::invoke_key_not_string};
  static constexpr HeaderRule origin_rule{header::origin, decode_text::missing_origin,
                                          decode_text::origin_not_string};
  static constexpr HeaderRule callback_rule{header::callback, decode_text::missing_callback,
                                            decode_text::callback_not_string};
  static constexpr HeaderRule error_rule{header::error, decode_text::missing_error, decode_text::error_not_string};

  BridgeRequest out;
  // Moved before any header is read, as the steps below look them up in out; the address and the
  // body stay in request until their own steps.
  out.headers = HeaderMap(std::move(request.headers));

  // 1. The command.
  out.command = command_from_uri(request.uri);

  // 2. How the body is to be read.
  auto media = content_type(out.headers);
  if (!media) return std::unexpected(std::move(media.error()));

  // 3. The invoke key; compared later, by dispatch.
  auto key = text_header(out.headers, invoke_key_rule);
  if (!key) return std::unexpected(std::move(key.error()));
  out.invoke_key = std::string(*key);

  // 4. Who is calling.
  auto origin = text_header(out.headers, origin_rule);
  if (!origin) return std::unexpected(std::move(origin.error()));
  auto caller = url::parse(*origin);
  if (!caller) return fail(decode_text::origin_not_url);
  out.caller = std::move(*caller);

  // 5, 6. The two callback ids.
  auto callback = id_header(out.headers, callback_rule, decode_text::callback_not_numeric);
  if (!callback) return std::unexpected(std::move(callback.error()));
  out.callback = *callback;
  auto error = id_header(out.headers, error_rule, decode_text::error_not_numeric);
  if (!error) return std::unexpected(std::move(error.error()));
  out.error = *error;

  // 7. The arguments.
  auto decoded = body(*media, std::move(request.body));
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  out.body = std::move(*decoded);
  return out;
}

}  // namespace veltrano::bridge
