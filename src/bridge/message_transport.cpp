#include "bridge/message_transport.h"

#include "bridge/bridge_message.h"
#include "bridge/result_script.h"

namespace veltrano::bridge {

MessageReading read_posted_message(const platform::PostedMessage& message) {
  auto caller = url::parse(message.frame_url);
  if (!caller) return std::unexpected(std::nullopt);
  auto request = parse_bridge_message(message.body, *caller);
  if (!request) return std::unexpected(json_error_script(request.error()));
  return std::move(*request);
}

Responder message_responder(std::weak_ptr<platform::WebView> view, std::uint32_t callback, std::uint32_t error) {
  return Responder([view = std::move(view), callback, error](BridgeResult result) {
    if (auto target = view.lock()) (void)target->evaluate_script(settle_script(result, callback, error));
  });
}

}  // namespace veltrano::bridge
