#pragma once
// Desktop delivery: puts a DesktopNotification on screen through the
// system's notification centre and waits a short while for the centre to
// confirm it. Fire and forget: nothing about a notification (delivery,
// click, dismissal) is ever reported to the caller or the page.
//
// One instance serves the whole process; the identity it settles and the
// table of pending deliveries belong to it.
#include <chrono>
#include <string_view>

#include "notifications/delivery_threads.h"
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

// How long a sender waits for the centre's confirmation.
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
  // `timeout` is the confirmation wait (shorter in tests).
  NotificationDelivery(NotificationCenter& centre, ApplicationLookup is_installed,
                       std::chrono::steady_clock::duration timeout = confirmation_timeout);
  // Stops the centre's messages, ends every wait and joins the waiting
  // threads.
  ~NotificationDelivery();
  NotificationDelivery(const NotificationDelivery&) = delete;
  NotificationDelivery& operator=(const NotificationDelivery&) = delete;

  // Settles the sending application's identity, once per instance. True only
  // for the call that settled it on an installed application.
  bool set_application_identity(std::string_view identifier);

  // Posts the notification and blocks until the centre confirms it or the
  // timeout has passed. Never call it on a command worker or the main thread:
  // use show_in_background.
  void show(const DesktopNotification& notification);

  // Runs show on a thread of its own and returns at once.
  void show_in_background(DesktopNotification notification);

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
  DeliveryThreads threads_;  // last: joined before the members above go away
};

}  // namespace veltrano::notifications
