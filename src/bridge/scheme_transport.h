#pragma once
// The custom-scheme transport: each call is a POST to ipc://localhost/<cmd>
// answered, once the command has finished, with status 200 and a
// Shell-Response header saying "ok" or "error". Every answer allows any
// origin to read it, so CORS never hides the answer from the page; it is no
// gate either: the invoke key and the grants are.
#include <string_view>

#include "bridge/bridge_result.h"
#include "bridge/transport.h"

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
// The answer to OPTIONS.
platform::SchemeResponse preflight_answer();

// Serves one request: OPTIONS, other methods, a gone web view, a request
// that does not decode, and otherwise hands the call to `dispatch`.
void serve_scheme_request(const std::weak_ptr<platform::WebView>& view, platform::SchemeRequest request,
                          platform::SchemeResponder respond, const Dispatch& dispatch);

}  // namespace veltrano::bridge
