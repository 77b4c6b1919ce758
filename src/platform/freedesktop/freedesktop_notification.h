#pragma once
// A posted notification in the terms of the freedesktop notification
// protocol (org.freedesktop.Notifications.Notify): the values the D-Bus
// centre sends, decided here without any D-Bus in sight.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/notification_center.h"

namespace veltrano::platform::freedesktop {

// The action a server invokes when the notification itself is clicked.
inline constexpr std::string_view default_action_key = "default";
// The sound theme's name for the default notification sound.
inline constexpr std::string_view default_sound_theme_name = "message-new-instant";
// The capability a server lists when it reads markup in the body.
inline constexpr std::string_view body_markup_capability = "body-markup";

using HintValue = std::variant<bool, std::string>;

struct FreedesktopNotification {
  std::string app_name;
  std::uint32_t replaces_id = 0;  // never replaces another
  std::string app_icon;           // the installed application's; a page's icon is never shown
  std::string summary;
  std::string body;
  std::vector<std::string> actions;  // key, label, key, label ...
  std::map<std::string, HintValue> hints;
  std::int32_t expire_timeout = -1;  // the server's default

  friend bool operator==(const FreedesktopNotification&, const FreedesktopNotification&) = default;
};

// The Notify arguments for `notification`, sent under `app_name`. When the
// server reads markup in the body, the body is escaped so that it shows as
// the plain text the page sent (no markup, no links).
FreedesktopNotification freedesktop_notification(const PostedNotification& notification, std::string_view app_name,
                                                 bool server_reads_body_markup);

// `text` with &, <, >, " and ' written as entities.
std::string escape_markup(std::string_view text);

}  // namespace veltrano::platform::freedesktop
