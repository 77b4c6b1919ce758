/*
 * Splits the messages of one notification centre between a delegate and the notifications posted
 * through deliver_own. Those are recorded in own_, and each incoming message is looked up there
 * first: a match is handled here, anything else goes to the delegate. Each mutex guards its own
 * state, and no method here takes one while holding the other.
 */
#include "notifications/shared_notification_center.h"

#include <utility>

namespace veltrano {

SharedNotificationCenter::SharedNotificationCenter(std::shared_ptr<platform::NotificationCenter> inner)
    : inner_(std::move(inner)) {
  inner_->set_delegate(this);
}

// inner_ is shared and may outlive this object, so it must not keep a pointer to it.
SharedNotificationCenter::~SharedNotificationCenter() { inner_->set_delegate(nullptr); }

void SharedNotificationCenter::set_delegate(platform::DeliveryDelegate* delegate) {
  // Messages are forwarded under this same mutex, so once the delegate is cleared no call into the
  // old one is running or can start. A delegate must not call this from inside a message, as the
  // mutex is not recursive.
  std::lock_guard lock(delegate_mutex_);
  delegate_ = delegate;
}

void SharedNotificationCenter::deliver(platform::PostedNotification notification) {
  inner_->deliver(std::move(notification));
}

void SharedNotificationCenter::remove_delivered(const support::Uuid& identifier) {
  inner_->remove_delivered(identifier);
}

void SharedNotificationCenter::deliver_own(platform::PostedNotification notification,
                                           std::function<void()> on_click) {
  {
    std::lock_guard lock(own_mutex_);
    // The server may expire a notification without a word: old ones are
    // forgotten rather than kept for ever.
    if (own_order_.size() >= remembered_own) {
      own_.erase(own_order_.front());
      own_order_.pop_front();
    }
    // Recorded before posting: a message that arrived ahead of the record would be taken for the
    // page's.
    own_[notification.identifier] = std::move(on_click);
    own_order_.push_back(notification.identifier);
  }
  inner_->deliver(std::move(notification));
}

bool SharedNotificationCenter::take_own(const support::Uuid& identifier, std::function<void()>* on_click) {
  std::lock_guard lock(own_mutex_);
  const auto it = own_.find(identifier);
  if (it == own_.end()) return false;
  // The identifier stays known, so a late message about it still never
  // reaches the page; the action runs once.
  if (on_click) *on_click = std::exchange(it->second, nullptr);
  it->second = nullptr;
  return true;
}

void SharedNotificationCenter::delivered(const support::Uuid& identifier) {
  {
    std::lock_guard lock(own_mutex_);
    if (own_.contains(identifier)) return;
  }
  std::lock_guard lock(delegate_mutex_);
  if (delegate_) delegate_->delivered(identifier);
}

void SharedNotificationCenter::activated(const support::Uuid& identifier) {
  std::function<void()> on_click;
  if (take_own(identifier, &on_click)) {
    inner_->remove_delivered(identifier);
    // No mutex is held here, so the action may itself call deliver_own.
    if (on_click) on_click();
    return;
  }
  std::lock_guard lock(delegate_mutex_);
  if (delegate_) delegate_->activated(identifier);
}

void SharedNotificationCenter::dismissed(const support::Uuid& identifier) {
  // With no destination the action is discarded, and a click arriving after the dismissal runs
  // nothing.
  if (take_own(identifier, nullptr)) {
    inner_->remove_delivered(identifier);
    return;
  }
  std::lock_guard lock(delegate_mutex_);
  if (delegate_) delegate_->dismissed(identifier);
}

}  // namespace veltrano
