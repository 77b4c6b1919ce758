#pragma once
// Hands one call's outcome back to the page over the transport it came by.
// Copies share one state: the first call delivers, later ones are ignored.
// Any thread may call it.
#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

#include "bridge/bridge_result.h"

namespace veltrano::bridge {

class Responder {
 public:
  Responder() = default;
  // `deliver(BridgeResult)` is called at most once. It lives in the shared
  // state itself: one allocation a call.
  template <typename Deliver>
    requires(!std::is_same_v<std::remove_cvref_t<Deliver>, Responder>)
  explicit Responder(Deliver deliver) : state_(std::make_shared<Holder<Deliver>>(std::move(deliver))) {}

  void operator()(BridgeResult result) const {
    if (!state_ || state_->answered.exchange(true)) return;
    state_->deliver(std::move(result));
  }

 private:
  struct State {
    virtual ~State() = default;
    virtual void deliver(BridgeResult result) = 0;
    std::atomic<bool> answered{false};
  };
  template <typename Deliver>
  struct Holder final : State {
    explicit Holder(Deliver d) : deliver_(std::move(d)) {}
    void deliver(BridgeResult result) override { deliver_(std::move(result)); }
    Deliver deliver_;
  };
  std::shared_ptr<State> state_;
};

}  // namespace veltrano::bridge
