#pragma once
// The custom-scheme transport: each call is a POST to ipc://localhost/<cmd>
// answered, once the command has finished, with status 200 and a
// Shell-Response header saying "ok" or "error". Every answer allows any
// origin to read it, so CORS never hides the answer from the page; it is no
// gate either: the invoke key and the grants are.
#include <expected>
#include <string_view>

#include "bridge/bridge_request.h"
#include "bridge/bridge_result.h"
#include "bridge/responder.h"
#include "platform/web_view.h"

namespace veltrano::bridge {

namespace scheme_text {
inline constexpr std::string_view method_not_allowed = "only POST and OPTIONS are allowed";
inline constexpr std::string_view web_view_gone = "failed to acquire webview reference";
}  // namespace scheme_text

inline constexpr std::string_view plain_text_type = "text/plain";

// 200 with the result: JSON text, bytes, or the error value as JSON.
platform::SchemeResponse result_answer(BridgeResult result);
// `status` with a plain-text body.
platform::SchemeResponse text_answer(int status, std::string_view text);

// What reading one request gives: the call, or the answer the page gets
// without any command running (the preflight's, or an error: an error is an
// answer too).
using SchemeReading = std::expected<BridgeRequest, platform::SchemeResponse>;

// Reads one request: OPTIONS, other methods, then the decoding of a POST.
// Neither the invoke key nor the grants are looked at here.
SchemeReading read_scheme_request(platform::SchemeRequest request);

// The responder that answers the request with the call's result.
Responder scheme_responder(platform::SchemeResponder respond);

}  // namespace veltrano::bridge
