#pragma once
// The notification commands the page reaches as "plugin:notification|<name>".
// Of the names the grants allow, only the three in the table below are
// implemented; the plug-in holds exactly those, so the bridge refuses the
// others with its not-found error.
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "notifications/notification_data.h"
#include "notifications/notification_delivery.h"

namespace veltrano::notifications {

inline constexpr std::string_view plugin_name = "notification";
inline constexpr std::string_view notify_command = "notify";
inline constexpr std::string_view request_permission_command = "request_permission";
inline constexpr std::string_view is_permission_granted_command = "is_permission_granted";

// The permission state this shell always reports.
inline constexpr std::string_view permission_granted = "granted";

// A command's answer: the JSON value for the page, or the text its promise
// rejects with.
using CommandResult = std::expected<nlohmann::json, std::string>;

// What "notify" hands to delivery for `data`: the title, else the product
// name, else ""; the body or ""; both made displayable
// (notification_text.h); the sound (sound_for). The icon is never shown, and
// nothing else is carried. Delivery gives it its identifier and application.
PostedNotification posted_notification(const NotificationData& data, std::string_view product_name);

// What the commands act with: the process's delivery service and the
// product's name.
class NotificationCommands {
 public:
  NotificationCommands(NotificationDelivery& delivery, std::string product_name);

  // Hands `data` to delivery and returns without waiting for it to be shown.
  void show(const NotificationData& data);

 private:
  NotificationDelivery& delivery_;
  std::string product_name_;
};

// Reads "options" and shows the notification; answers null.
CommandResult notify(NotificationCommands& commands, const nlohmann::json& arguments);
// Arguments are ignored; no question is ever asked of the user.
CommandResult request_permission(NotificationCommands& commands, const nlohmann::json& arguments);
CommandResult is_permission_granted(NotificationCommands& commands, const nlohmann::json& arguments);

struct NotificationCommand {
  std::string_view name;  // the bare command name, after "plugin:notification|"
  CommandResult (*run)(NotificationCommands& commands, const nlohmann::json& arguments);
};

inline constexpr NotificationCommand notification_commands[] = {
    {notify_command, notify},
    {request_permission_command, request_permission},
    {is_permission_granted_command, is_permission_granted},
};

}  // namespace veltrano::notifications
