#pragma once
// Desktop delivery: puts a notification on screen through the
// system's notification centre and keeps it pending for a short while, until
// the centre confirms it or its deadline passes. Fire and forget: nothing
// about a notification (delivery, click, dismissal) is ever reported to the
// caller or the page.
//
// One instance serves the whole process; the table of pending deliveries
// belongs to it.
#include <chrono>
#include <optional>
#include <string>
#include <functional>
#include <string_view>

#include "notifications/pending_deliveries.h"
#include "platform/notification_center.h"

namespace veltrano::notifications {

// The desktop's notification centre is a platform service.
using platform::DeliveryDelegate;
using platform::NotificationCenter;
using platform::NotificationSound;
using platform::PostedNotification;

// How long a notification stays pending without the centre's confirmation.
inline constexpr std::chrono::milliseconds confirmation_timeout{2000};

// The sound text that asks for the system's default notification sound.
inline constexpr std::string_view default_sound_name = "NSUserNotificationDefaultSoundName";

// The sound the centre plays for the page's `sound` option: none for none or
// "", the system's default for default_sound_name, else the named one.
NotificationSound sound_for(const std::optional<std::string>& sound);

// Hears how pending notifications ended and writes one line through
// `write_line` for each the centre did not confirm within `timeout` (no
// notification server, or one that hangs): the only sign a user gets of a
// notification that never showed.
PendingDeliveries::Settled say_unconfirmed(std::function<void(std::string_view)> write_line,
                                           std::chrono::milliseconds timeout = confirmation_timeout);

class NotificationDelivery final : public DeliveryDelegate {
 public:
  // Becomes `centre`'s delegate. Every notification is attributed to
  // `application`, the installed application settled at start-up (none:
  // not attributed); `timeout` is how long a notification stays pending
  // (shorter in tests); `settled` hears how each pending notification ended.
  NotificationDelivery(NotificationCenter& centre, std::optional<std::string> application,
                       std::chrono::steady_clock::duration timeout = confirmation_timeout,
                       PendingDeliveries::Settled settled = {});
  // Stops the centre's messages and drops every pending notification.
  ~NotificationDelivery();
  NotificationDelivery(const NotificationDelivery&) = delete;
  NotificationDelivery& operator=(const NotificationDelivery&) = delete;

  // Posts the notification under a fresh identifier and the application,
  // and returns at once; it stays pending until the centre confirms it or
  // the timeout passes. A notification that cannot be
  // posted is dropped silently. Safe on any thread, a command worker
  // included: nothing here waits for the centre.
  void show(PostedNotification notification);

  // Messages from the centre.
  void delivered(const support::Uuid& identifier) override;
  void activated(const support::Uuid& identifier) override;
  void dismissed(const support::Uuid& identifier) override;

  const PendingDeliveries& pending() const { return pending_; }

 private:
  NotificationCenter& centre_;
  std::chrono::steady_clock::duration timeout_;
  const std::optional<std::string> application_;
  PendingDeliveries pending_;
};

}  // namespace veltrano::notifications
