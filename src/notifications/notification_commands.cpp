/*
 * Answers the page's notification commands. A notify call is decoded, turned into a
 * PostedNotification and passed to delivery, while the two permission commands give fixed answers.
 */
#include "notifications/notification_commands.h"

#include "notifications/notification_text.h"

namespace veltrano::notifications {

PostedNotification posted_notification(const NotificationData& data, std::string_view product_name) {
  PostedNotification out;
  // A title that is present but empty still counts as given; the product name steps in only when
  // the title is unset.
  if (data.title) {
    out.title = displayable_title(*data.title);
  } else {
    out.title = std::string(product_name);
  }
  if (data.body) out.body = displayable_body(*data.body);
  out.sound = sound_for(data.sound);
  return out;
}

// Delivery is kept by reference and must outlive this object; the name is owned.
NotificationCommands::NotificationCommands(NotificationDelivery& delivery, std::string product_name)
    : delivery_(delivery), product_name_(std::move(product_name)) {}

void NotificationCommands::show(const NotificationData& data) {
  delivery_.show(posted_notification(data, product_name_));
}

CommandResult notify(NotificationCommands& commands, const nlohmann::json& arguments) {
  auto data = decode_notification_args(arguments, notify_command);
  // A decoding error becomes the command's error text, and nothing reaches delivery.
  if (!data) return std::unexpected(std::move(data.error()));
  commands.show(*data);
  return nlohmann::json(nullptr);
}

CommandResult request_permission(NotificationCommands&, const nlohmann::json&) {
  return nlohmann::json(permission_granted);
}

CommandResult is_permission_granted(NotificationCommands&, const nlohmann::json&) { return nlohmann::json(true); }

}  // namespace veltrano::notifications
