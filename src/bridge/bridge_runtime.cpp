#include "bridge/bridge_runtime.h"

#include "bridge/channel_fetch.h"
#include "bridge/message_transport.h"
#include "bridge/scheme_transport.h"

namespace veltrano::bridge {

std::shared_ptr<BridgeRuntime> BridgeRuntime::create(BridgeSetup setup) {
  return std::shared_ptr<BridgeRuntime>(new BridgeRuntime(std::move(setup)));
}

BridgeRuntime::BridgeRuntime(BridgeSetup setup)
    : key_(std::move(setup.key)),
      grants_(std::move(setup.grants)),
      frontend_(std::move(setup.frontend)),
      write_error_line_(std::move(setup.write_error_line)),
      plugins_(std::move(setup.plugins)),
      workers_(setup.worker_threads) {
  plugins_.add(channel_fetch_plugin(channel_data_));
}

BridgeRuntime::~BridgeRuntime() { workers_.shutdown(); }

platform::SchemeHandler BridgeRuntime::scheme_handler() {
  return [self = shared_from_this()](std::weak_ptr<platform::WebView> view, platform::SchemeRequest request,
                                     platform::SchemeResponder respond) {
    serve_scheme_request(view, std::move(request), std::move(respond),
                         [&self](BridgeRequest call, std::shared_ptr<platform::WebView> live, Responder r) {
                           self->dispatch(std::move(call), std::move(live), std::move(r));
                         });
  };
}

platform::MessageHandler BridgeRuntime::message_handler() {
  return [self = shared_from_this()](std::weak_ptr<platform::WebView> view, platform::PostedMessage message) {
    serve_posted_message(view, std::move(message),
                         [&self](BridgeRequest call, std::shared_ptr<platform::WebView> live, Responder r) {
                           self->dispatch(std::move(call), std::move(live), std::move(r));
                         });
  };
}

}  // namespace veltrano::bridge
