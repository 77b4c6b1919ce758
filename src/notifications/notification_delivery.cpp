#include "notifications/notification_delivery.h"

#include <exception>
#include <string>

#include "support/diagnostics.h"

namespace veltrano::notifications {
NotificationSound sound_for(const std::optional<std::string>& sound) {
  if (!sound || sound->empty()) return {};
  if (*sound == default_sound_name) return {NotificationSound::Kind::system_default, {}};
  return {NotificationSound::Kind::named, *sound};
}

PendingDeliveries::Settled say_unconfirmed(std::function<void(std::string_view)> write_line,
                                           std::chrono::milliseconds timeout) {
  const std::string within = timeout.count() % 1000 == 0 ? std::to_string(timeout.count() / 1000) + " s"
                                                         : std::to_string(timeout.count()) + " ms";
  std::string line = std::string(support::diagnostic_prefix) +
                     "the desktop's notification service did not confirm a notification within " + within +
                     "; it may not have been shown";
  return [write_line = std::move(write_line), line = std::move(line)](const support::Uuid&, Settlement how) {
    if (how == Settlement::timed_out) write_line(line);
  };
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
