#include "lib/main_window.h"

#include "lib/build_config.h"
#include "lib/navigation_policy.h"
#include "scripts/embedded.h"
#include "scripts/template.h"

namespace veltrano {

const std::string& link_handler_script() {
  static const std::string script =
      scripts::fill(scripts::embedded::link_handler_js, {{"__HOME_DOMAIN__", build::home_domain}});
  return script;
}

void on_page_load(platform::WebView& view, const platform::PageLoad& load, const ShellServices& services) {
  if (load.phase != platform::PageLoadPhase::finished) return;
  if (auto started = view.evaluate_script(link_handler_script()); !started) {
    services.write_error_line(std::string(link_handler_failure_prefix) + started.error());
  }
}

std::expected<void, std::string> setup_main_window(platform::Application& app, const ApplicationContext& context,
                                                   const ShellServices& services, WebViewExtras extras) {
  if (context.config.windows.empty()) return std::unexpected(std::string(missing_window_message));
  platform::WindowRequest request{
      .window = context.config.windows.front(),
      // The hooks copy the services: the window may outlive this call.
      .navigation_hook = [services](const url::Url& address) { return decide_navigation(address, services); },
      .page_load_hook = [services](platform::WebView& view,
                                   const platform::PageLoad& load) { on_page_load(view, load, services); },
      .init_scripts = std::move(extras.init_scripts),
      .ipc_scheme = std::move(extras.ipc_scheme),
      .ipc_message = std::move(extras.ipc_message),
  };
  request.window.label = std::string(config::main_window_label);
  return app.create_window(std::move(request));
}

}  // namespace veltrano
