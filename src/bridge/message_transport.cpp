#include "bridge/message_transport.h"

#include "bridge/bridge_message.h"
#include "bridge/result_script.h"

namespace veltrano::bridge {

void serve_posted_message(const std::weak_ptr<platform::WebView>& view, platform::PostedMessage message,
                          const Dispatch& dispatch) {
  auto caller = url::parse(message.frame_url);
  if (!caller) return;
  auto live = view.lock();
  if (!live) return;
  auto request = parse_bridge_message(message.body, *caller);
  if (!request) {
    (void)live->evaluate_script(json_error_script(request.error()));
    return;
  }
  // The answer holds the view weakly: a command that outlives the page must
  // not keep the web view alive.
  Responder respond([view, callback = request->callback, error = request->error](BridgeResult result) {
    if (auto target = view.lock()) (void)target->evaluate_script(settle_script(result, callback, error));
  });
  dispatch(std::move(*request), std::move(live), std::move(respond));
}

}  // namespace veltrano::bridge
