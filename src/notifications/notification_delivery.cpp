#include "notifications/notification_delivery.h"

#include <exception>

namespace veltrano::notifications {
NotificationSound sound_for(const std::optional<std::string>& sound) {
  if (!sound || sound->empty()) return {};
  if (*sound == default_sound_name) return {NotificationSound::Kind::system_default, {}};
  return {NotificationSound::Kind::named, *sound};
}

NotificationDelivery::NotificationDelivery(NotificationCenter& centre, std::optional<std::string> application,
                                           std::chrono::steady_clock::duration timeout,
                                           PendingDeliveries::Settled settled)
    : centre_(centre), timeout_(timeout), application_(std::move(application)), pending_(std::move(settled)) {
  centre_.set_delegate(this);
}

NotificationDelivery::~NotificationDelivery() {
  // No confirmation can reach the table once this returns; the table then
  // drops whatever is still pending as it goes.
  centre_.set_delegate(nullptr);
}

void NotificationDelivery::show(PostedNotification notification) {
  const auto identifier = support::random_uuid();
  if (!identifier) return;  // no entropy: the notification is dropped silently
  // Registered before it is posted: the centre may confirm before deliver()
  // has even returned.
  if (!pending_.add(*identifier, std::chrono::steady_clock::now() + timeout_)) return;
  notification.identifier = *identifier;
  notification.application = application_;
  try {
    centre_.deliver(std::move(notification));
  } catch (const std::exception&) {
    // The caller has its answer already; a notification the centre refused
    // ends here, like one it never confirms.
    pending_.drop(*identifier);
  }
}

void NotificationDelivery::delivered(const support::Uuid& identifier) { pending_.confirm(identifier); }

// A click or a dismissal only clears the notification from the system's
// list; it settles nothing, and nothing goes to the page.
void NotificationDelivery::activated(const support::Uuid& identifier) { centre_.remove_delivered(identifier); }

void NotificationDelivery::dismissed(const support::Uuid& identifier) { centre_.remove_delivered(identifier); }

}  // namespace veltrano::notifications
