// The composition root: the real effects, the GTK platform, and the
// desktop's notification centre and file manager, handed to the shell.
#include <memory>
#include <string>
#include <vector>

#include "platform/freedesktop/file_manager.h"
#include "platform/gtk/gtk_notifications.h"
#include "platform/freedesktop/launcher_entry.h"
#include "platform/gtk/gtk_platform.h"
#include "shell/build_config.h"
#include "shell/config.h"
#include "shell/effects.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  using namespace veltrano;
  const Effects effects = system_effects();
  platform::gtk::GtkPlatform platform({.write_error_line = effects.write_error_line});
  // The badge goes with the parts, and its count with it.
  auto badge = std::make_shared<platform::freedesktop::LauncherEntry>(
      config::application_identifier(build::home_domain));
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return run_shell(platform, effects,
                   NativeParts{
                       .notification_center = platform::gtk::make_notification_center(config::product_name),
                       .reveal_items = platform::freedesktop::reveal_in_file_manager,
                       .downloads_folder = platform::freedesktop::downloads_folder,
                       .show_badge = [badge](notifications::BadgeCount count) { badge->show(count); },
                   },
                   [] { return build_context(); }, arguments);
}
