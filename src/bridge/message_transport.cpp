/*
 * Turns a posted message into a call or a refusal, and wraps the message's reply in a responder
 * that settles the call under its two callback ids.
 */
#include "bridge/message_transport.h"

#include "bridge/bridge_message.h"
#include "bridge/message_answer.h"

namespace veltrano::bridge {

MessageReading read_posted_message(const platform::PostedMessage& message) {
  auto caller = url::parse(message.frame_url);
  // Checked before the body, since parsing the body needs the caller.
  if (!caller) return std::unexpected(std::nullopt);
  auto request = parse_bridge_message(message.body, *caller);
  if (!request) return std::unexpected(json_error_answer(request.error()));
  return std::move(*request);
}

Responder message_responder(platform::MessageReply reply, std::uint32_t callback, std::uint32_t error) {
  return Responder([reply = std::move(reply), callback, error](BridgeResult result) {
    reply(settle_answer(result, callback, error));
  });
}

}  // namespace veltrano::bridge
