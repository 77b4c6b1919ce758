#pragma once
// Notifications whose sender is still waiting for the centre to confirm
// delivery, keyed by the notification's identifier.
//
// Lock order: the table's mutex first, then an entry's. A waiting sender
// lets go of the table before it waits on its entry, so confirmations of
// other notifications are never held up by a sender that is waiting.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include "support/uuid.h"

namespace veltrano::notifications {

struct DeliveryEntry {
  std::mutex mutex;
  std::condition_variable changed;
  bool delivered = false;
  bool released = false;  // the table is shutting down: stop waiting
};

class PendingDeliveries {
 public:
  // Registers a new entry under `id` (replacing any left under it).
  void add(const support::Uuid& id);
  // Forgets the entry under `id`; its waiter, if any, keeps its reference.
  void remove(const support::Uuid& id);
  // Marks the entry delivered and wakes its waiter. False when there is no
  // entry, for example because its sender has already given up.
  bool mark_delivered(const support::Uuid& id);
  // Blocks until the entry under `id` is marked delivered or `timeout` has
  // passed since the call; true when it was delivered. An unknown id, or a
  // table that has been released, ends the wait at once.
  bool wait(const support::Uuid& id, std::chrono::steady_clock::duration timeout);
  // Ends every wait, now and later: the owner is going away.
  void release_all();
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::map<support::Uuid, std::shared_ptr<DeliveryEntry>> entries_;
  bool released_ = false;
};

// Keeps an entry registered for as long as it lives, so every way out of a
// delivery (confirmed, timed out, failed) removes it.
class PendingRegistration {
 public:
  PendingRegistration(PendingDeliveries& table, const support::Uuid& id) : table_(table), id_(id) { table_.add(id_); }
  ~PendingRegistration() { table_.remove(id_); }
  PendingRegistration(const PendingRegistration&) = delete;
  PendingRegistration& operator=(const PendingRegistration&) = delete;

 private:
  PendingDeliveries& table_;
  support::Uuid id_;
};

}  // namespace veltrano::notifications
