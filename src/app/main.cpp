// The composition root: the real effects, the GTK platform, and the
// desktop's notification centre and file manager, handed to the shell.
#include "platform/freedesktop/file_manager.h"
#include "platform/gtk/gtk_notifications.h"
#include "platform/gtk/gtk_platform.h"
#include "shell/config.h"
#include "shell/effects.h"
#include "shell/startup.h"

int main() {
  using namespace veltrano;
  const Effects effects = system_effects();
  platform::gtk::GtkPlatform platform({.write_error_line = effects.write_error_line});
  return run_shell(platform, effects,
                   NativeParts{
                       .notification_center = platform::gtk::make_notification_center(config::product_name),
                       .reveal_items = platform::freedesktop::reveal_in_file_manager,
                       .downloads_folder = platform::freedesktop::downloads_folder,
                   });
}
