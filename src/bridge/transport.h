#pragma once
// What both transports hand a decoded call to.
#include <functional>
#include <memory>

#include "bridge/bridge_request.h"
#include "bridge/responder.h"
#include "platform/web_view.h"

namespace veltrano::bridge {

// Takes a call from a live web view; answers through the responder, or
// drops it (a wrong invoke key).
using Dispatch = std::function<void(BridgeRequest, std::shared_ptr<platform::WebView>, Responder)>;

}  // namespace veltrano::bridge
