#pragma once
// The system's notification centre as the shell needs it: post a
// notification, take one away, and three messages back (delivered, activated
// by the user, dismissed by the user). The Linux centre speaks
// org.freedesktop.Notifications over D-Bus (platform/freedesktop); tests use a fake.
#include <optional>
#include <string>

#include "support/uuid.h"

namespace veltrano::platform {

struct NotificationSound {
  enum class Kind { none, system_default, named };
  Kind kind = Kind::none;
  std::string name;  // for Kind::named, as the page sent it

  friend bool operator==(const NotificationSound&, const NotificationSound&) = default;
};

// One notification as posted to the centre.
struct PostedNotification {
  support::Uuid identifier;  // fresh for every notification
  std::string title;         // "" when there is none
  std::string body;          // "" when there is none
  NotificationSound sound;
  // The installed application the notification is attributed to; none when
  // the configured identifier names no installed application.
  std::optional<std::string> application;

  friend bool operator==(const PostedNotification&, const PostedNotification&) = default;
};

// Receives the centre's messages, on whatever thread the centre sends them.
class DeliveryDelegate {
 public:
  virtual void delivered(const support::Uuid& identifier) = 0;
  virtual void activated(const support::Uuid& identifier) = 0;
  virtual void dismissed(const support::Uuid& identifier) = 0;

 protected:
  ~DeliveryDelegate() = default;
};

class NotificationCenter {
 public:
  virtual ~NotificationCenter() = default;
  // The one receiver of the centre's messages; null stops them. When this
  // returns, no message is being delivered to the previous delegate.
  virtual void set_delegate(DeliveryDelegate* delegate) = 0;
  // Hands the notification to the system and returns at once; confirmation
  // comes later, as delivered(), or never.
  virtual void deliver(PostedNotification notification) = 0;
  // Takes a delivered notification off the screen and out of the system's
  // list; nothing happens for one that is already gone.
  virtual void remove_delivered(const support::Uuid& identifier) = 0;
};

}  // namespace veltrano::platform
