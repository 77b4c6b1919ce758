#pragma once
// Desktop delivery: puts a DesktopNotification on screen through the
// system's notification centre and keeps it pending for a short while, until
// the centre confirms it or its deadline passes. Fire and forget: nothing
// about a notification (delivery, click, dismissal) is ever reported to the
// caller or the page.
//
// One instance serves the whole process; the identity it settles and the
// table of pending deliveries belong to it.
#include <chrono>
#include <string_view>

#include "notifications/desktop_notification.h"
#include "platform/notification_center.h"
#include "notifications/pending_deliveries.h"
#include "notifications/sender_identity.h"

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

// The notification posted to the centre for `notification`: title and body
// as given or "", the sound by the rules of NotificationSound, the icon
// dropped.
PostedNotification posted_notification(const DesktopNotification& notification, const support::Uuid& identifier,
                                       std::optional<std::string> application);

class NotificationDelivery final : public DeliveryDelegate {
 public:
  // Becomes `centre`'s delegate. `is_installed` decides the sender identity;
  // `timeout` is how long a notification stays pending (shorter in tests);
  // `settled` hears how each pending notification ended.
  NotificationDelivery(NotificationCenter& centre, ApplicationLookup is_installed,
                       std::chrono::steady_clock::duration timeout = confirmation_timeout,
                       PendingDeliveries::Settled settled = {});
  // Stops the centre's messages and drops every pending notification.
  ~NotificationDelivery();
  NotificationDelivery(const NotificationDelivery&) = delete;
  NotificationDelivery& operator=(const NotificationDelivery&) = delete;

  // Settles the sending application's identity, once per instance. True only
  // for the call that settled it on an installed application.
  bool set_application_identity(std::string_view identifier);

  // Posts the notification and returns at once; it stays pending until the
  // centre confirms it or the timeout passes. A notification that cannot be
  // posted is dropped silently. Safe on any thread, a command worker
  // included: nothing here waits for the centre.
  void show(const DesktopNotification& notification);

  // Messages from the centre.
  void delivered(const support::Uuid& identifier) override;
  void activated(const support::Uuid& identifier) override;
  void dismissed(const support::Uuid& identifier) override;

  const PendingDeliveries& pending() const { return pending_; }

 private:
  NotificationCenter& centre_;
  std::chrono::steady_clock::duration timeout_;
  SenderIdentity identity_;
  PendingDeliveries pending_;
};

}  // namespace veltrano::notifications
