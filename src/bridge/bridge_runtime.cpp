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
    // The task holds the runtime by address, not by reference count: the
    // runtime's end (on whichever thread lets it go) runs every task still
    // queued before its parts go, and must not be left to a worker. A
    // message the workers no longer take gives up its place with its ticket
    // and gets no answer.
    self->workers_.post([runtime = self.get(), view = std::move(view), message = std::move(message),
                         reply = std::move(reply), place = self->message_line_.take()]() mutable {
      auto call = read_posted_message(message);
      auto live = view.lock();
      if (!live) return;  // nobody is left to tell
      if (!call) {
        if (MessageRefusal& refusal = call.error()) {
          place.release([reply = std::move(reply), answer = std::move(*refusal)]() mutable { reply(std::move(answer)); });
        }
        return;
      }
      Responder respond = message_responder(std::move(reply), call->callback, call->error);
      place.release([runtime, admission = runtime->admit(std::move(*call), std::move(live)),
                     respond = std::move(respond)]() mutable {
        runtime->carry_out(std::move(admission), std::move(respond));
      });
    });
  };
}

}  // namespace veltrano::bridge
