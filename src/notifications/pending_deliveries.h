#pragma once
// Notifications posted to the centre and not yet confirmed, keyed by the
// notification's identifier, each with the moment its sender stops waiting.
//
// One table and one timer thread serve every notification, however many are
// pending: a sender registers its notification and goes on at once, a
// confirmation settles the entry, and the timer settles the entries whose
// deadline has passed, in deadline order. Every entry is settled exactly
// once: confirmed, timed out, or dropped when the table goes away.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "support/uuid.h"

namespace veltrano::notifications {

enum class Settlement { confirmed, timed_out, dropped };

class PendingDeliveries {
 public:
  using Clock = std::chrono::steady_clock;
  // Told of every settlement, outside the table's lock, on the thread that
  // settled it (the confirming thread, the timer, or the one ending the
  // table), so possibly on several threads at once. May be empty.
  using Settled = std::function<void(const support::Uuid&, Settlement)>;

  explicit PendingDeliveries(Settled settled = {});
  // Stops the timer and drops every entry still pending.
  ~PendingDeliveries();
  PendingDeliveries(const PendingDeliveries&) = delete;
  PendingDeliveries& operator=(const PendingDeliveries&) = delete;

  // Registers `id` until `deadline`. False, and nothing registered, when the
  // table is shutting down, the id is already pending, or the timer thread
  // cannot be started.
  bool add(const support::Uuid& id, Clock::time_point deadline);
  // Settles the entry as confirmed. False when there is none, for example
  // because its deadline has passed.
  bool confirm(const support::Uuid& id);
  // Settles the entry as dropped (its notification never reached the
  // centre). False when there is none.
  bool drop(const support::Uuid& id);
  // Drops every entry, now and later: the owner is going away.
  void release_all();
  std::size_t size() const;

 private:
  using Deadlines = std::multimap<Clock::time_point, support::Uuid>;

  bool settle(const support::Uuid& id, Settlement how);
  void keep_deadlines();
  void tell(const support::Uuid& id, Settlement how) const;

  const Settled settled_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // Equal deadlines keep the order they were added in.
  Deadlines deadlines_;
  std::map<support::Uuid, Deadlines::iterator> entries_;
  bool released_ = false;
  std::thread timer_;  // started with the first entry
};

}  // namespace veltrano::notifications
