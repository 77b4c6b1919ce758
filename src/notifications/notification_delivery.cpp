#include "notifications/notification_delivery.h"

namespace veltrano::notifications {
namespace {

NotificationSound sound_for(const std::optional<std::string>& sound) {
  if (!sound || sound->empty()) return {};
  if (*sound == default_sound_name) return {NotificationSound::Kind::system_default, {}};
  return {NotificationSound::Kind::named, *sound};
}

}  // namespace

PostedNotification posted_notification(const DesktopNotification& notification, const support::Uuid& identifier,
                                       std::optional<std::string> application) {
  return {
      .identifier = identifier,
      .title = notification.title.value_or(""),
      .body = notification.body.value_or(""),
      .sound = sound_for(notification.sound),
      .application = std::move(application),
  };
}

NotificationDelivery::NotificationDelivery(NotificationCenter& centre, ApplicationLookup is_installed,
                                           std::chrono::steady_clock::duration timeout)
    : centre_(centre), timeout_(timeout), identity_(std::move(is_installed)) {
  centre_.set_delegate(this);
}

NotificationDelivery::~NotificationDelivery() {
  centre_.set_delegate(nullptr);
  pending_.release_all();
  // threads_ is destroyed first of the members and joins every show.
}

bool NotificationDelivery::set_application_identity(std::string_view identifier) {
  return identity_.set(identifier);
}

void NotificationDelivery::show(const DesktopNotification& notification) {
  const auto identifier = support::random_uuid();
  if (!identifier) return;  // no entropy: the notification is dropped silently
  PendingRegistration registration(pending_, *identifier);
  centre_.deliver(posted_notification(notification, *identifier, identity_.application()));
  pending_.wait(*identifier, timeout_);
}

void NotificationDelivery::show_in_background(DesktopNotification notification) {
  threads_.start([this, notification = std::move(notification)] { show(notification); });
}

void NotificationDelivery::delivered(const support::Uuid& identifier) { pending_.mark_delivered(identifier); }

// A click or a dismissal only clears the notification from the system's
// list; it does not end a sender's wait, and nothing goes to the page.
void NotificationDelivery::activated(const support::Uuid& identifier) { centre_.remove_delivered(identifier); }

void NotificationDelivery::dismissed(const support::Uuid& identifier) { centre_.remove_delivered(identifier); }

}  // namespace veltrano::notifications
