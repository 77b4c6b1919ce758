// The composition root: the real platform layer, the desktop's notification
// centre and file manager, and the system opener, handed to the shell.
#include <memory>
#include <string>
#include <vector>

#include "lib/build_config.h"
#include "lib/config.h"
#include "lib/shell_services.h"
#include "lib/startup.h"
#include "platform/freedesktop/launcher_entry.h"
#include "platform/gtk/desktop_services.h"
#include "platform/gtk/gtk_platform.h"

int main(int argc, char** argv) {
  using namespace veltrano;
  platform::gtk::GtkPlatform platform;
  return run_shell(platform, system_services(), default_process_seam(), [] { return build_context(); },
                   [] {
                     // The badge goes with the parts, and its count with it.
                     auto badge = std::make_shared<platform::freedesktop::LauncherEntry>(
                         config::application_identifier(build::home_domain));
                     return NativeParts{
                         .notification_center = platform::gtk::make_notification_center(config::product_name),
                         .reveal_items = platform::gtk::reveal_in_file_manager,
                         .downloads_folder = platform::gtk::downloads_folder,
                         .show_badge = [badge](notifications::BadgeCount count) { badge->show(count); },
                     };
                   },
                   std::vector<std::string>(argv + 1, argv + argc));
}
