/*
 * Tracks identifiers until each is confirmed, dropped or overdue. One mutex guards two containers
 * that change together: a multimap ordered by deadline, and a map from identifier to its place in
 * it. Whoever removes an entry under the lock also reports it after unlocking, so a confirmation
 * racing the timer yields one outcome.
 */
#include "notifications/pending_deliveries.h"

#include <system_error>
#include <utility>
#include <vector>

namespace veltrano::notifications {

PendingDeliveries::PendingDeliveries(Settled settled) : settled_(std::move(settled)) {}

PendingDeliveries::~PendingDeliveries() {
  // This must come before the join: it sets released_ and wakes the timer, whose loop would
  // otherwise never end.
  release_all();
  if (timer_.joinable()) timer_.join();
}

bool PendingDeliveries::add(const support::Uuid& id, Clock::time_point deadline) {
  std::lock_guard lock(mutex_);
  if (released_ || entries_.contains(id)) return false;
  if (!timer_.joinable()) {
    try {
      timer_ = std::thread([this] { keep_deadlines(); });
    } catch (const std::system_error&) {
      return false;  // with no timer nothing would ever end the wait
    }
  }
  // Multimap iterators stay valid while other entries come and go, so settle can later erase
  // exactly this slot, even among equal deadlines.
  const auto slot = deadlines_.emplace(deadline, id);
  entries_.emplace(id, slot);
  // Only a new earliest deadline changes when the timer must wake.
  if (slot == deadlines_.begin()) changed_.notify_one();
  return true;
}

bool PendingDeliveries::confirm(const support::Uuid& id) { return settle(id, Settlement::confirmed); }

bool PendingDeliveries::drop(const support::Uuid& id) { return settle(id, Settlement::dropped); }

bool PendingDeliveries::settle(const support::Uuid& id, Settlement how) {
  {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end()) return false;
    deadlines_.erase(found->second);
    entries_.erase(found);
  }
  tell(id, how);
  return true;
}

void PendingDeliveries::release_all() {
  std::vector<support::Uuid> dropped;
  {
    std::lock_guard lock(mutex_);
    released_ = true;
    dropped.reserve(deadlines_.size());
    for (const auto& [deadline, id] : deadlines_) dropped.push_back(id);
    deadlines_.clear();
    entries_.clear();
  }
  changed_.notify_all();
  for (const auto& id : dropped) tell(id, Settlement::dropped);
}

std::size_t PendingDeliveries::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void PendingDeliveries::keep_deadlines() {
  std::unique_lock lock(mutex_);
  // Each pass rereads released_ and the earliest deadline under the lock, so a spurious or early
  // wake-up only costs another turn.
  while (!released_) {
    if (deadlines_.empty()) {
      changed_.wait(lock);
      continue;
    }
    const Clock::time_point next = deadlines_.begin()->first;
    if (Clock::now() < next) {
      changed_.wait_until(lock, next);
      continue;
    }
    // Everything due by now, earliest first; settled outside the lock so a
    // slow observer holds up no sender and no confirmation.
    std::vector<support::Uuid> expired;
    // upper_bound takes in a deadline equal to now: with entries due at 100, 200 and 300 ms and
    // the clock at 200, the first two expire.
    const auto due_end = deadlines_.upper_bound(Clock::now());
    for (auto due = deadlines_.begin(); due != due_end; ++due) {
      expired.push_back(due->second);
      entries_.erase(due->second);
    }
    deadlines_.erase(deadlines_.begin(), due_end);
    lock.unlock();
    for (const auto& id : expired) tell(id, Settlement::timed_out);
    // Entries may have been added or released while the lock was open, so nothing read before it
    // is reused.
    lock.lock();
  }
}

void PendingDeliveries::tell(const support::Uuid& id, Settlement how) const {
  if (settled_) settled_(id, how);
}

}  // namespace veltrano::notifications
