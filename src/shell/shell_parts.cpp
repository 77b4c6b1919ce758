#include "shell/shell_parts.h"

#include "bridge/init_scripts.h"
#include "bridge/shell_grants.h"
#include "shell/build_config.h"
#include "shell/navigation_policy.h"
#include "shell/page_scripts.h"
#include "notifications/desktop_entry.h"
#include "opener/permissions.h"

namespace veltrano {

bridge::Plugin opener_plugin(const opener::OpenerEffects& effects) {
  bridge::Plugin plugin{.name = "opener", .commands = {}};
  for (const auto& command : opener::opener_commands) {
    plugin.commands.emplace(
        std::string(command.name), bridge::json_command([run = command.run, effects](const bridge::CommandCall& call) {
          // No entry of the grant table carries a scope, so the commands get
          // the empty one.
          return run(call.args(), opener::Scope{}, effects);
        }));
  }
  return plugin;
}

bridge::Plugin notification_plugin(notifications::NotificationCommands& commands) {
  bridge::Plugin plugin{.name = std::string(notifications::plugin_name), .commands = {}};
  for (const auto& command : notifications::notification_commands) {
    plugin.commands.emplace(std::string(command.name),
                            bridge::json_command([&commands, run = command.run](const bridge::CommandCall& call) {
                              return run(commands, call.args());
                            }));
  }
  return plugin;
}

bridge::Plugin launcher_plugin(notifications::ShowBadge show) {
  bridge::Plugin plugin{.name = std::string(notifications::launcher_plugin_name), .commands = {}};
  plugin.commands.emplace(std::string(notifications::set_badge_count_command),
                          bridge::json_command([show = std::move(show)](const bridge::CommandCall& call) {
                            return notifications::set_badge_count(show, call.args());
                          }));
  return plugin;
}

std::expected<std::unique_ptr<ShellParts>, std::string> ShellParts::create(const ApplicationContext& context,
                                                                          const Effects& effects,
                                                                          bridge::InvokeKey key, NativeParts native) {
  auto grants = bridge::shell_grant_table(build::home_domain);
  if (!grants) return std::unexpected(grants.error());
  std::unique_ptr<ShellParts> parts(new ShellParts(std::move(native)));
  parts->notices_ = std::make_shared<SharedNotificationCenter>(parts->native_.notification_center);
  // Notifications name the application only when the desktop knows it by
  // its identifier; settled once, for the page's notifications and the
  // shell's own alike.
  const std::optional<std::string> application =
      notifications::desktop_entry_installed(context.config.identifier)
          ? std::optional<std::string>(context.config.identifier)
          : std::nullopt;
  parts->downloads_ = std::make_shared<Downloads>(
      DownloadServices{
          .is_home_page = is_home_page,
          .folder = parts->native_.downloads_folder,
          .write_error_line = effects.write_error_line,
          .reveal_items = parts->native_.reveal_items,
          .open_address = effects.open_address,
          .application = application,
      },
      parts->notices_);
  parts->delivery_ = std::make_unique<notifications::NotificationDelivery>(
      *parts->notices_, application, notifications::confirmation_timeout,
      notifications::say_unconfirmed(effects.write_error_line));
  parts->notification_commands_ =
      std::make_unique<notifications::NotificationCommands>(*parts->delivery_, context.config.product_name);

  bridge::PluginRegistry plugins;
  auto reveal = [reveal = parts->native_.reveal_items](
                    const std::vector<std::string>& paths) -> std::expected<void, opener::OpenerError> {
    if (!reveal) return std::unexpected(opener::OpenerError::io_other("no file manager"));
    if (auto shown = reveal(paths); !shown) return std::unexpected(opener::OpenerError::io_other(shown.error()));
    return {};
  };
  plugins.add(opener_plugin(opener::system_effects(std::move(reveal))));
  plugins.add(notification_plugin(*parts->notification_commands_));
  plugins.add(launcher_plugin(parts->native_.show_badge));
  parts->init_scripts_ = bridge::init_scripts(page_script_values(context), key);
  parts->bridge_ = bridge::BridgeRuntime::create(bridge::BridgeSetup{
      .key = std::move(key),
      .grants = std::move(*grants),
      .plugins = std::move(plugins),
      .frontend = context.frontend_location,
      .write_error_line = effects.write_error_line,
  });
  return parts;
}

ShellParts::~ShellParts() {
  // The window's handlers may keep the runtime alive past this point, so
  // finish the queued commands and stop the workers before the notification
  // commands they use go away; then delivery, then the centre.
  if (bridge_) bridge_->shutdown();
  bridge_.reset();
  notification_commands_.reset();
  delivery_.reset();
  // The web view's hooks may keep the downloads alive past this point; the
  // files of the ones still running go now, as nothing will finish them.
  if (downloads_) downloads_->abandon_running();
  downloads_.reset();
  notices_.reset();
}

void ShellParts::serve(platform::WindowRequest& request) const {
  request.init_scripts = init_scripts_;
  request.ipc_scheme = bridge_->scheme_handler();
  request.ipc_message = bridge_->message_handler();
  if (downloads_ && native_.downloads_folder) request.downloads = Downloads::hooks(downloads_);
}

}  // namespace veltrano
