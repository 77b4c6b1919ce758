#pragma once
// One notification centre for the page's notifications and the shell's own
// (downloads). The page's delegate hears only about the page's
// notifications; a click on one of the shell's own runs the action it was
// posted with, and nothing of it reaches the page.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/notification_center.h"

namespace veltrano {

class SharedNotificationCenter final : public platform::NotificationCenter, private platform::DeliveryDelegate {
 public:
  // Becomes `inner`'s delegate.
  explicit SharedNotificationCenter(std::shared_ptr<platform::NotificationCenter> inner);
  ~SharedNotificationCenter() override;
  SharedNotificationCenter(const SharedNotificationCenter&) = delete;
  SharedNotificationCenter& operator=(const SharedNotificationCenter&) = delete;

  // The page's side.
  void set_delegate(platform::DeliveryDelegate* delegate) override;
  void deliver(platform::PostedNotification notification) override;
  void remove_delivered(const support::Uuid& identifier) override;

  // Posts one of the shell's own notifications. `on_click` runs, on the
  // centre's thread, when the user activates it; it must return quickly.
  void deliver_own(platform::PostedNotification notification, std::function<void()> on_click = {});

  // How many of the shell's own notifications are remembered for a click.
  static constexpr std::size_t remembered_own = 64;

 private:
  void delivered(const support::Uuid& identifier) override;
  void activated(const support::Uuid& identifier) override;
  void dismissed(const support::Uuid& identifier) override;

  // Takes the action of an own notification; false when it is not one.
  bool take_own(const support::Uuid& identifier, std::function<void()>* on_click);

  std::shared_ptr<platform::NotificationCenter> inner_;

  std::mutex delegate_mutex_;  // held while a message goes to the delegate
  platform::DeliveryDelegate* delegate_ = nullptr;

  std::mutex own_mutex_;
  std::map<support::Uuid, std::function<void()>> own_;
  std::deque<support::Uuid> own_order_;  // oldest first, to forget them in turn
};

}  // namespace veltrano
