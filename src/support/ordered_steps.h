#pragma once
// Lets work be done on several threads at once while its effects happen in
// the order it came in: take a ticket as each piece arrives, do the piece
// anywhere, then release the ticket with the step that makes its effect. A
// step runs once every ticket taken before its own has been released and
// its step has run, so steps run one at a time, in ticket order, whatever
// order the pieces finish in.
//
// The bridge reads and checks posted calls on its workers this way, and its
// refusals still reach the page in the order the calls were made.
//
// A ticket destroyed unreleased (its task dropped, or thrown out of) counts
// as released with no step: one lost piece never holds back the rest.
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "support/worker_pool.h"

namespace veltrano::support {

class OrderedSteps {
 public:
  class Ticket {
   public:
    Ticket(Ticket&& other) noexcept : steps_(std::exchange(other.steps_, nullptr)), number_(other.number_) {}
    Ticket& operator=(Ticket&&) = delete;
    Ticket(const Ticket&) = delete;
    ~Ticket() { release(nullptr); }

    // Hands in this ticket's step (may be empty: nothing to do). At most once;
    // later calls do nothing. The steps that are due run on this thread
    // before it returns, unless another thread is already running them, in
    // which case that thread runs these too.
    void release(Task step);

   private:
    friend class OrderedSteps;
    Ticket(OrderedSteps* steps, std::uint64_t number) : steps_(steps), number_(number) {}
    OrderedSteps* steps_;
    std::uint64_t number_;
  };

  OrderedSteps() = default;
  OrderedSteps(const OrderedSteps&) = delete;
  OrderedSteps& operator=(const OrderedSteps&) = delete;

  // The next ticket. Take them in the order the steps must run; every ticket
  // must be released or destroyed before this object goes.
  Ticket take();

 private:
  struct Slot {
    bool released = false;
    Task step;
  };
  void release(std::uint64_t number, Task step);

  std::mutex mutex_;  // guards everything below; never held while a step runs
  std::uint64_t first_waiting_ = 0;  // the ticket number of waiting_.front()
  std::deque<Slot> waiting_;  // one per ticket taken and not yet run, in order
  bool running_ = false;  // some thread is running due steps
};

}  // namespace veltrano::support
