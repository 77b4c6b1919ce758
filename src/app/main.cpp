// The composition root: the real platform layer, the desktop's notification
// centre and file manager, and the system opener, handed to the shell.
#include "lib/config.h"
#include "lib/shell_services.h"
#include "lib/startup.h"
#include "platform/gtk/desktop_services.h"
#include "platform/gtk/gtk_platform.h"

int main() {
  using namespace veltrano;
  platform::gtk::GtkPlatform platform;
  return run_shell(platform, system_services(), default_process_seam(), [] { return build_context(); },
                   [] {
                     return NativeParts{
                         .notification_center = platform::gtk::make_notification_center(config::product_name),
                         .reveal_items = platform::gtk::reveal_in_file_manager,
                         .downloads_folder = platform::gtk::downloads_folder,
                     };
                   });
}
