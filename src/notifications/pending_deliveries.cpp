#include "notifications/pending_deliveries.h"

namespace veltrano::notifications {

void PendingDeliveries::add(const support::Uuid& id) {
  auto entry = std::make_shared<DeliveryEntry>();
  std::lock_guard lock(mutex_);
  entry->released = released_;
  entries_.insert_or_assign(id, std::move(entry));
}

void PendingDeliveries::remove(const support::Uuid& id) {
  std::shared_ptr<DeliveryEntry> removed;  // destroyed after the lock is let go
  std::lock_guard lock(mutex_);
  if (auto found = entries_.find(id); found != entries_.end()) {
    removed = std::move(found->second);
    entries_.erase(found);
  }
}

bool PendingDeliveries::mark_delivered(const support::Uuid& id) {
  std::lock_guard table_lock(mutex_);
  const auto found = entries_.find(id);
  if (found == entries_.end()) return false;
  DeliveryEntry& entry = *found->second;
  {
    std::lock_guard entry_lock(entry.mutex);
    entry.delivered = true;
  }
  entry.changed.notify_all();
  return true;
}

bool PendingDeliveries::wait(const support::Uuid& id, std::chrono::steady_clock::duration timeout) {
  std::shared_ptr<DeliveryEntry> entry;
  {
    std::lock_guard table_lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end()) return false;
    entry = found->second;
  }
  std::unique_lock entry_lock(entry->mutex);
  entry->changed.wait_for(entry_lock, timeout, [&] { return entry->delivered || entry->released; });
  return entry->delivered;
}

void PendingDeliveries::release_all() {
  std::lock_guard table_lock(mutex_);
  released_ = true;
  for (auto& [id, entry] : entries_) {
    {
      std::lock_guard entry_lock(entry->mutex);
      entry->released = true;
    }
    entry->changed.notify_all();
  }
}

std::size_t PendingDeliveries::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace veltrano::notifications
