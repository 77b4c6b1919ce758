/*
 * Turns the first configured window entry into a platform window request and hands it to the
 * application. The request carries hooks that can run long after set-up: navigations go to the
 * navigation policy, while page starts, load failures and process ends feed one shared recovery
 * object. Each finished load gets the link handler script.
 */
#include "lib/main_window.h"

#include <memory>

#include "lib/build_config.h"
#include "lib/main_window_memory.h"
#include "lib/navigation_policy.h"
#include "lib/page_recovery.h"
#include "lib/page_scripts.h"

namespace veltrano {

// Two fields are not plain copies: developer tools are off when the entry leaves them unset, and
// the script flag is the inverse of javascript_disabled.
platform::WindowOptions window_options(const config::WindowConfig& c) {
  return platform::WindowOptions{
      .label = c.label,
      .url = c.url,
      .title = c.title,
      .width = c.width,
      .height = c.height,
      .min_width = c.min_width,
      .min_height = c.min_height,
      .max_width = c.max_width,
      .max_height = c.max_height,
      .x = c.x,
      .y = c.y,
      .center = c.center,
      .resizable = c.resizable,
      .closable = c.closable,
      .decorations = c.decorations,
      .fullscreen = c.fullscreen,
      .maximized = c.maximized,
      .focus = c.focus,
      .focusable = c.focusable,
      .visible = c.visible,
      .always_on_top = c.always_on_top,
      .always_on_bottom = c.always_on_bottom,
      .visible_on_all_workspaces = c.visible_on_all_workspaces,
      .skip_taskbar = c.skip_taskbar,
      .developer_tools = c.devtools.value_or(false),
      .javascript = !c.javascript_disabled,
      .user_agent = c.user_agent,
  };
}

void on_page_load(platform::WebView& view, const platform::PageLoad& load, const ShellServices& services) {
  // The hook is called for the started phase too, and the script must go in only once the load has
  // finished.
  if (load.phase != platform::PageLoadPhase::finished) return;
  if (auto started = view.evaluate_script(link_handler_script()); !started) {
    services.write_error_line(std::string(link_handler_failure_prefix) + started.error());
  }
}

std::expected<void, std::string> setup_main_window(platform::Application& app, const ApplicationContext& context,
                                                   const ShellServices& services, WebViewExtras extras) {
  // Calling front() on an empty list is undefined, so this check has to come before the request is
  // built.
  if (context.config.windows.empty()) return std::unexpected(std::string(missing_window_message));
  // The hooks below hold copies of this pointer, which keep the object alive after this function
  // returns and let a page start seen by one count for the others.
  auto recovery = std::make_shared<PageRecovery>(context.recovery, context.package.name, services.write_error_line);
  platform::WindowRequest request{
      .window = window_options(context.config.windows.front()),
      // The hooks copy the services: the window may outlive this call.
      .navigation_hook = [services, limits = std::make_shared<NavigationLimits>()](
                             const platform::NavigationRequest& navigation) {
        // Copies of the hook share one limits object through the pointer, so its state carries
        // over from one navigation to the next.
        return on_navigation(navigation, services, *limits);
      },
      .page_load_hook =
          [services, recovery](platform::WebView& view, const platform::PageLoad& load) {
            if (load.phase == platform::PageLoadPhase::started) recovery->page_started();
            on_page_load(view, load, services);
          },
      .subframe_sources = subframe_sources(build::home_domain),
      .init_scripts = std::move(extras.init_scripts),
      .ipc_scheme = std::move(extras.ipc_scheme),
      .ipc_message = std::move(extras.ipc_message),
      .load_failure_hook = [recovery](const platform::LoadFailure& failure) { return recovery->load_failed(failure); },
      .process_end_hook =
          [recovery](const platform::ProcessEnd& end) {
            return recovery->process_ended(end, PageRecovery::Clock::now());
          },
      .downloads = std::move(extras.downloads),
      .memory = main_window_memory(context.config.windows.front(), services),
  };
  // Replaces the configured label, so the main window has its fixed name whatever the entry says.
  request.window.label = std::string(config::main_window_label);
  return app.create_window(std::move(request));
}

}  // namespace veltrano
