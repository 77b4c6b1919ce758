#pragma once
// The post-message transport's wire format: one JSON text per call,
//   {"cmd", "callback", "error", "payload", "options"?, "__SHELL_INVOKE_KEY__"}
// with `options.headers` a map of extra request headers. Members the format
// does not define are ignored.
#include <expected>
#include <string>
#include <string_view>

#include "bridge/bridge_request.h"
#include "url/url.h"

namespace veltrano::bridge {

namespace message_field {
inline constexpr std::string_view cmd = "cmd";
inline constexpr std::string_view callback = "callback";
inline constexpr std::string_view error = "error";
inline constexpr std::string_view payload = "payload";
inline constexpr std::string_view options = "options";
inline constexpr std::string_view headers = "headers";
inline constexpr std::string_view invoke_key = "__SHELL_INVOKE_KEY__";
}  // namespace message_field

// "invalid header `{}` `{}`", name and value in the braces.
std::string invalid_header_text(std::string_view name, std::string_view value);

// A header name (an HTTP token) and a value (no control characters but tab).
bool is_valid_header_name(std::string_view name);
bool is_valid_header_value(std::string_view value);

// Reads the message posted by the frame at `caller`. The body is always the
// JSON `payload`. Failures carry the reader's message.
std::expected<BridgeRequest, std::string> parse_bridge_message(std::string_view text, const url::Url& caller);

}  // namespace veltrano::bridge
