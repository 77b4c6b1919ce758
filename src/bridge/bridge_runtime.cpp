/*
 * Builds the runtime and wraps it in the two handlers that feed page calls into dispatch. Each
 * handler reads the request, turns the weak view into a shared one, builds the responder for its
 * transport and hands over all three. The handlers own the runtime through shared_from_this, which
 * needs an existing shared_ptr, so create() is the way to make one.
 */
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
  // channel_data_ is declared before plugins_, so it is already built here and is destroyed after
  // them.
  plugins_.add(channel_fetch_plugin(channel_data_));
}

// Stops the workers while the members that commands use still exist.
BridgeRuntime::~BridgeRuntime() { workers_.shutdown(); }

platform::SchemeHandler BridgeRuntime::scheme_handler() {
  return [self = shared_from_this()](std::weak_ptr<platform::WebView> view, platform::SchemeRequest request,
                                     platform::SchemeResponder respond) {
    auto call = read_scheme_request(std::move(request));
    if (!call) return respond(std::move(call.error()));
    // Only a call needs the web view: the page's answer goes back through
    // the responder either way.
    auto live = view.lock();
    if (!live) return respond(text_answer(500, scheme_text::web_view_gone));
    self->dispatch(std::move(*call), std::move(live), scheme_responder(std::move(respond)));
  };
}

platform::MessageHandler BridgeRuntime::message_handler() {
  return [self = shared_from_this()](std::weak_ptr<platform::WebView> view, platform::PostedMessage message,
                                     platform::MessageReply reply) {
    auto call = read_posted_message(message);
    auto live = view.lock();
    if (!live) return;  // nobody is left to tell
    // A message that does not read is answered only if the refusal holds a reply; an empty one is
    // dropped silently.
    if (!call) {
      if (MessageRefusal& refusal = call.error()) reply(std::move(*refusal));
      return;
    }
    Responder respond = message_responder(std::move(reply), call->callback, call->error);
    self->dispatch(std::move(*call), std::move(live), std::move(respond));
  };
}

}  // namespace veltrano::bridge
