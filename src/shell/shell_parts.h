#pragma once
// The pieces that live as long as the shell and serve the main window's web
// view: the page bridge with its plug-ins (opener, then notification) and
// notification delivery. Made once at start-up.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/bridge_runtime.h"
#include "bridge/invoke_key.h"
#include "shell/context.h"
#include "downloads/downloads.h"
#include "shell/effects.h"
#include "notifications/shared_notification_center.h"
#include "platform/notification_center.h"
#include "notifications/badge_commands.h"
#include "notifications/notification_commands.h"
#include "notifications/notification_delivery.h"
#include "opener/opener_commands.h"

namespace veltrano {

// What only the platform layer can supply.
struct NativeParts {
  std::shared_ptr<platform::NotificationCenter> notification_center;
  // Shows files selected in the desktop's file manager; the error is a
  // display text.
  std::function<std::expected<void, std::string>(const std::vector<std::string>&)> reveal_items;
  // The user's download folder.
  std::function<std::filesystem::path()> downloads_folder;
  // Shows the page's count on the application's launcher icon. May be
  // empty: the page's calls then succeed without effect.
  notifications::ShowBadge show_badge;
};

// The two plug-ins as the shell registers them, for callers that run the
// bridge with effects and a delivery of their own (tools, fuzz targets).
bridge::Plugin opener_plugin(const opener::OpenerEffects& effects);
bridge::Plugin notification_plugin(notifications::NotificationCommands& commands);
bridge::Plugin launcher_plugin(notifications::ShowBadge show);

class ShellParts {
 public:
  // Fails when the grant table cannot be built (a defect in the build).
  static std::expected<std::unique_ptr<ShellParts>, std::string> create(const ApplicationContext& context,
                                                                        const Effects& effects, bridge::InvokeKey key,
                                                                        NativeParts native);
  ~ShellParts();
  ShellParts(const ShellParts&) = delete;
  ShellParts& operator=(const ShellParts&) = delete;

  // Gives the main window's request the document-start scripts, the bridge
  // transports and the downloads.
  void serve(platform::WindowRequest& request) const;

 private:
  explicit ShellParts(NativeParts native) : native_(std::move(native)) {}

  NativeParts native_;
  // The page's notifications and the shell's own share the one centre.
  std::shared_ptr<SharedNotificationCenter> notices_;
  std::shared_ptr<Downloads> downloads_;
  std::unique_ptr<notifications::NotificationDelivery> delivery_;
  std::unique_ptr<notifications::NotificationCommands> notification_commands_;
  std::shared_ptr<bridge::BridgeRuntime> bridge_;
  std::vector<platform::InitScript> init_scripts_;
};

}  // namespace veltrano
