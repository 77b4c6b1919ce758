#include "platform/freedesktop/freedesktop_notification.h"

#include "support/markup.h"

namespace veltrano::platform::freedesktop {

std::string escape_markup(std::string_view text) { return support::escape_markup(text); }

FreedesktopNotification freedesktop_notification(const PostedNotification& notification, std::string_view app_name,
                                                 bool server_reads_body_markup) {
  FreedesktopNotification out;
  out.app_name = app_name;
  out.summary = notification.title;
  out.body = server_reads_body_markup ? escape_markup(notification.body) : notification.body;
  // Only the default action: clicking the notification, no buttons.
  out.actions = {std::string(default_action_key), ""};
  switch (notification.sound.kind) {
    case NotificationSound::Kind::none:
      out.hints["suppress-sound"] = true;
      break;
    case NotificationSound::Kind::system_default:
      out.hints["sound-name"] = std::string(default_sound_theme_name);
      break;
    case NotificationSound::Kind::named:
      out.hints["sound-name"] = notification.sound.name;
      break;
  }
  // The installed application's icon carries its identifier: servers that
  // never look the entry up show the icon all the same.
  if (notification.application) {
    out.app_icon = *notification.application;
    out.hints["desktop-entry"] = *notification.application;
  }
  return out;
}

}  // namespace veltrano::platform::freedesktop
