#pragma once
// The desktop's notification centre as the GTK layer hands it to the shell:
// a click on a notification brings the application's window back.
#include <memory>
#include <string>
#include <string_view>

#include "platform/notification_center.h"

namespace veltrano::platform::gtk {

// The freedesktop notification service, notifications sent under `app_name`.
// A click on one of them brings the application's window back.
std::shared_ptr<NotificationCenter> make_notification_center(std::string_view app_name);

}  // namespace veltrano::platform::gtk
