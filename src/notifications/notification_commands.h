#pragma once
// The notification commands the page reaches as "plugin:notification|<name>".
// Of the names the grants allow, only the three below are implemented; the
// bridge refuses the others with its not-found error.
#include <array>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "notifications/desktop_notification.h"
#include "notifications/notification_data.h"
#include "notifications/notification_delivery.h"

namespace veltrano::notifications {

inline constexpr std::string_view plugin_name = "notification";
inline constexpr std::string_view notify_command = "notify";
inline constexpr std::string_view request_permission_command = "request_permission";
inline constexpr std::string_view is_permission_granted_command = "is_permission_granted";
inline constexpr std::array<std::string_view, 3> implemented_commands{
    notify_command, request_permission_command, is_permission_granted_command};

// The permission state this shell always reports.
inline constexpr std::string_view permission_granted = "granted";

// A command's answer: the JSON value for the page, or the text its promise
// rejects with.
using CommandResult = std::expected<nlohmann::json, std::string>;

// What "notify" hands to delivery for `data`: the title, else the product
// name, else none; the body, icon and sound as sent; nothing else.
DesktopNotification desktop_notification(const NotificationData& data, std::string_view identifier,
                                         std::string_view product_name);

class NotificationCommands {
 public:
  // `identifier` and `product_name` come from the application configuration.
  NotificationCommands(NotificationDelivery& delivery, std::string identifier, std::string product_name);

  // Runs the command named `command` (the bare name after "|") with the
  // bridge's argument object. None when the name is not one of the three
  // implemented commands; names match exactly.
  std::optional<CommandResult> run(std::string_view command, const nlohmann::json& arguments);

  // Reads "options", hands the notification to delivery and answers null
  // without waiting for it to be shown.
  CommandResult notify(const nlohmann::json& arguments);
  // Arguments are ignored; no question is ever asked of the user.
  static CommandResult request_permission();
  static CommandResult is_permission_granted();

 private:
  NotificationDelivery& delivery_;
  std::string identifier_;
  std::string product_name_;
};

}  // namespace veltrano::notifications
