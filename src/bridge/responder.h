#pragma once
// Hands one call's outcome back to the page over the transport it came by.
// Copies share one state: the first call delivers, later ones are ignored.
// Any thread may call it.
#include <atomic>
#include <functional>
#include <memory>

#include "bridge/bridge_result.h"

namespace veltrano::bridge {

class Responder {
 public:
  Responder() = default;
  explicit Responder(std::function<void(BridgeResult)> deliver)
      : state_(std::make_shared<State>(std::move(deliver))) {}

  void operator()(BridgeResult result) const {
    if (!state_ || state_->answered.exchange(true)) return;
    state_->deliver(std::move(result));
  }

 private:
  struct State {
    explicit State(std::function<void(BridgeResult)> d) : deliver(std::move(d)) {}
    std::function<void(BridgeResult)> deliver;
    std::atomic<bool> answered{false};
  };
  std::shared_ptr<State> state_;
};

}  // namespace veltrano::bridge
