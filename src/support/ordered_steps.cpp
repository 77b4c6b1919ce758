#include "support/ordered_steps.h"

#include <utility>

namespace veltrano::support {

OrderedSteps::Ticket OrderedSteps::take() {
  std::lock_guard lock(mutex_);
  waiting_.emplace_back();
  return Ticket(this, first_waiting_ + waiting_.size() - 1);
}

void OrderedSteps::Ticket::release(Task step) {
  if (OrderedSteps* steps = std::exchange(steps_, nullptr)) steps->release(number_, std::move(step));
}

void OrderedSteps::release(std::uint64_t number, Task step) {
  std::unique_lock lock(mutex_);
  Slot& slot = waiting_[number - first_waiting_];
  slot.released = true;
  slot.step = std::move(step);
  // One thread at a time runs what is due, so steps never overlap or pass
  // each other; a thread that finds one at it leaves its step behind for it.
  if (running_) return;
  running_ = true;
  while (!waiting_.empty() && waiting_.front().released) {
    Task due = std::move(waiting_.front().step);
    waiting_.pop_front();
    ++first_waiting_;
    lock.unlock();
    if (due) {
      run_guarded(due);
      due = nullptr;  // what it holds goes before the lock is taken again
    }
    lock.lock();
  }
  running_ = false;
}

}  // namespace veltrano::support
