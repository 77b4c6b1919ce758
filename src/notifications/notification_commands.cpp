#include "notifications/notification_commands.h"

#include "notifications/notification_text.h"

namespace veltrano::notifications {

DesktopNotification desktop_notification(const NotificationData& data, std::string_view identifier,
                                         std::string_view product_name) {
  DesktopNotification out;
  out.identifier = identifier;
  if (data.title) {
    out.title = displayable_title(*data.title);
  } else if (!product_name.empty()) {
    out.title = std::string(product_name);
  }
  if (data.body) out.body = displayable_body(*data.body);
  out.icon = data.icon;
  out.sound = data.sound;
  return out;
}

NotificationCommands::NotificationCommands(NotificationDelivery& delivery, std::string identifier,
                                           std::string product_name)
    : delivery_(delivery), identifier_(std::move(identifier)), product_name_(std::move(product_name)) {}

void NotificationCommands::show(const NotificationData& data) {
  DesktopNotification notification = desktop_notification(data, identifier_, product_name_);
  delivery_.set_application_identity(identifier_);  // the answer does not matter here
  delivery_.show(notification);
}

CommandResult notify(NotificationCommands& commands, const nlohmann::json& arguments) {
  auto data = decode_notification_args(arguments, notify_command);
  if (!data) return std::unexpected(std::move(data.error()));
  commands.show(*data);
  return nlohmann::json(nullptr);
}

CommandResult request_permission(NotificationCommands&, const nlohmann::json&) {
  return nlohmann::json(permission_granted);
}

CommandResult is_permission_granted(NotificationCommands&, const nlohmann::json&) { return nlohmann::json(true); }

}  // namespace veltrano::notifications
