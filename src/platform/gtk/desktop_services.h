#pragma once
// The desktop's services besides the window: its notification centre and
// its file manager, both over the session bus, and the user's folders.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/notification_center.h"

namespace veltrano::platform::gtk {

// The freedesktop notification service, notifications sent under `app_name`.
// A click on one of them brings the application's window back.
std::shared_ptr<NotificationCenter> make_notification_center(std::string_view app_name);

// Shows `paths` selected in the desktop's file manager; the error is a
// display text.
std::expected<void, std::string> reveal_in_file_manager(const std::vector<std::string>& paths);

// The user's download folder (XDG user-dirs), or the home folder when none
// is set.
std::filesystem::path downloads_folder();

}  // namespace veltrano::platform::gtk
