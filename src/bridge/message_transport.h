#pragma once
// The post-message transport: each call is a JSON text posted to the "ipc"
// message handler; the outcome goes back as the message's reply, an answer
// text the page's entry script reads (bridge/message_answer.h).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "bridge/bridge_request.h"
#include "bridge/responder.h"
#include "platform/web_view.h"

namespace veltrano::bridge {

// What the page is told about a message that was not read: the answer that
// reports why in its console, or nothing at all for a message from a frame
// whose address does not parse (an opaque origin, "null").
using MessageRefusal = std::optional<std::string>;

// What reading one posted message gives: the call, or its refusal.
using MessageReading = std::expected<BridgeRequest, MessageRefusal>;

MessageReading read_posted_message(const platform::PostedMessage& message);

// The responder that settles the call in the page through the message's
// reply. A command that outlives the page only finds nobody to read it.
Responder message_responder(platform::MessageReply reply, std::uint32_t callback, std::uint32_t error);

}  // namespace veltrano::bridge
