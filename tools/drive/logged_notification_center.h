#pragma once
// Passes everything to the real notification centre and reports each
// notification handed to it as a "notification" event first.
#include <functional>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/notification_center.h"

namespace veltrano::tools {

class LoggedNotificationCenter final : public platform::NotificationCenter {
 public:
  using Report = std::function<void(const nlohmann::json&)>;

  LoggedNotificationCenter(std::shared_ptr<platform::NotificationCenter> inner, Report report)
      : inner_(std::move(inner)), report_(std::move(report)) {}

  void set_delegate(platform::DeliveryDelegate* delegate) override { inner_->set_delegate(delegate); }

  void deliver(platform::PostedNotification notification) override {
    report_({{"event", "notification"},
             {"title", notification.title},
             {"body", notification.body},
             {"sound", sound_text(notification.sound)}});
    inner_->deliver(std::move(notification));
  }

  void remove_delivered(const support::Uuid& identifier) override { inner_->remove_delivered(identifier); }

 private:
  // null for no sound, "default" for the system's own, else the name sent.
  static nlohmann::json sound_text(const platform::NotificationSound& sound) {
    switch (sound.kind) {
      case platform::NotificationSound::Kind::none: return nullptr;
      case platform::NotificationSound::Kind::system_default: return "default";
      case platform::NotificationSound::Kind::named: return sound.name;
    }
    return nullptr;
  }

  std::shared_ptr<platform::NotificationCenter> inner_;
  Report report_;
};

}  // namespace veltrano::tools
