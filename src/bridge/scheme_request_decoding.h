#pragma once
// Turns one request to the "ipc" custom scheme into a BridgeRequest. The
// checks run in a fixed order and the first one that fails decides the text
// the page receives.
#include <expected>
#include <string>
#include <string_view>

#include "bridge/bridge_request.h"
#include "platform/web_view.h"

namespace veltrano::bridge {

namespace decode_text {
inline constexpr std::string_view unknown_content_type = "unknown content type";
inline constexpr std::string_view missing_invoke_key = "missing Shell-Invoke-Key header";
inline constexpr std::string_view invoke_key_not_string = "Shell invoke key header value must be a string";
inline constexpr std::string_view missing_origin = "missing Origin header";
inline constexpr std::string_view origin_not_string = "Origin header value must be a string";
inline constexpr std::string_view origin_not_url = "Origin header is not a valid URL";
inline constexpr std::string_view missing_callback = "missing Shell-Callback header";
inline constexpr std::string_view callback_not_string = "Shell callback header value must be a string";
inline constexpr std::string_view callback_not_numeric = "Shell callback header value must be a numeric string";
inline constexpr std::string_view missing_error = "missing Shell-Error header";
inline constexpr std::string_view error_not_string = "Shell error header value must be a string";
inline constexpr std::string_view error_not_numeric = "Shell error header value must be a numeric string";
// "content type {} is not implemented", the media type in the braces.
std::string content_type_not_implemented(std::string_view media_type);
}  // namespace decode_text

inline constexpr std::string_view octet_stream_type = "application/octet-stream";
inline constexpr std::string_view json_type = "application/json";

// The command named by a request address: its path without the leading "/",
// percent-decoded, with ill-formed UTF-8 replaced by U+FFFD. `uri` may be a
// whole address ("ipc://localhost/plugin%3A...") or just its path.
std::string command_from_uri(std::string_view uri);

std::expected<BridgeRequest, std::string> decode_scheme_request(platform::SchemeRequest request);

}  // namespace veltrano::bridge
