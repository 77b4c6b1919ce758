#include "notifications/notification_commands.h"

namespace veltrano::notifications {

DesktopNotification desktop_notification(const NotificationData& data, std::string_view identifier,
                                         std::string_view product_name) {
  DesktopNotification out;
  out.identifier = identifier;
  if (data.title) {
    out.title = data.title;
  } else if (!product_name.empty()) {
    out.title = std::string(product_name);
  }
  out.body = data.body;
  out.icon = data.icon;
  out.sound = data.sound;
  return out;
}

NotificationCommands::NotificationCommands(NotificationDelivery& delivery, std::string identifier,
                                           std::string product_name)
    : delivery_(delivery), identifier_(std::move(identifier)), product_name_(std::move(product_name)) {}

std::optional<CommandResult> NotificationCommands::run(std::string_view command, const nlohmann::json& arguments) {
  if (command == notify_command) return notify(arguments);
  if (command == request_permission_command) return request_permission();
  if (command == is_permission_granted_command) return is_permission_granted();
  return std::nullopt;
}

CommandResult NotificationCommands::notify(const nlohmann::json& arguments) {
  auto data = decode_notification_args(arguments, notify_command);
  if (!data) return std::unexpected(std::move(data.error()));
  DesktopNotification notification = desktop_notification(*data, identifier_, product_name_);
  delivery_.set_application_identity(identifier_);  // the answer does not matter here
  delivery_.show_in_background(std::move(notification));
  return nlohmann::json(nullptr);
}

CommandResult NotificationCommands::request_permission() { return nlohmann::json(permission_granted); }

CommandResult NotificationCommands::is_permission_granted() { return nlohmann::json(true); }

}  // namespace veltrano::notifications
