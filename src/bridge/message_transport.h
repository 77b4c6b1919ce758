#pragma once
// The post-message transport: each call is a JSON text posted to the "ipc"
// message handler; the outcome goes back as a script evaluated in the page.
#include "bridge/transport.h"

namespace veltrano::bridge {

// Serves one posted message. A message from a frame whose address does not
// parse (an opaque origin, "null") or from a gone web view is ignored; one
// that does not read as a bridge message is reported in the page's console.
void serve_posted_message(const std::weak_ptr<platform::WebView>& view, platform::PostedMessage message,
                          const Dispatch& dispatch);

}  // namespace veltrano::bridge
