/*
 * Creates the windows and wires the main window's hooks to the shell's policies. The main window
 * is built from the first configuration entry as one WindowRequest, whose hooks carry navigation
 * checks, page scripts, recovery, memory and permissions. State that must last between events sits
 * in shared pointers captured by the hooks, so it lives as long as they do.
 */
#include "shell/main_window.h"

#include <memory>

#include "shell/build_config.h"
#include "shell/main_window_memory.h"
#include "shell/navigation_policy.h"
#include "shell/permission_memory.h"
#include "shell/page_recovery.h"
#include "shell/page_scripts.h"
#include "shell/shell_parts.h"
#include "shell/window_shortcuts.h"

namespace veltrano {

void create_listed_windows(platform::Application& app, const ApplicationContext& context) {
  for (const auto& entry : context.config.windows) {
    // A window the platform cannot make is left out; the main window's own
    // failure is the one that counts.
    if (entry.create) (void)app.create_window(platform::WindowRequest{.window = entry.window});
  }
}

void on_page_load(platform::WebView& view, const platform::PageLoad& load, const Effects& effects) {
  // The script is evaluated once for each finished load, because a new document does not keep what
  // was set up in the one before. A failure costs one line and leaves the page as it is.
  if (load.phase != platform::PageLoadPhase::finished) return;
  if (auto started = view.evaluate_script(link_handler_script()); !started) {
    effects.write_error_line(std::string(link_handler_failure_prefix) + started.error());
  }
}

std::expected<void, std::string> setup_main_window(platform::Application& app, const ApplicationContext& context,
                                                   const Effects& effects, const ShellParts* parts) {
  // Guards the front() calls below, which need at least one entry.
  if (context.config.windows.empty()) return std::unexpected(std::string(missing_window_message));
  // One recovery object is shared by the page-load, load-failure and process-end hooks, so that a
  // page start seen by one is known to the others.
  auto recovery = std::make_shared<PageRecovery>(context.recovery, context.package.name,
                                                 context.config.windows.front().window.url, effects.write_error_line);
  // The entry's window settings are copied into the request, so the changes below leave the
  // read-only context untouched.
  platform::WindowRequest request{
      .window = context.config.windows.front().window,
      // The hooks copy the effects: the window may outlive this call.
      .navigation_hook = [effects, limits = std::make_shared<NavigationLimits>()](
                             const platform::NavigationRequest& navigation) {
        return on_navigation(navigation, effects, *limits);
      },
      .page_load_hook =
          [effects, recovery](platform::WebView& view, const platform::PageLoad& load) {
            if (load.phase == platform::PageLoadPhase::started) recovery->page_started();
            on_page_load(view, load, effects);
          },
      .subframe_sources = subframe_sources(build::home_domain),
      .load_failure_hook = [recovery](const platform::LoadFailure& failure) { return recovery->load_failed(failure); },
      .process_end_hook =
          [recovery](const platform::ProcessEnd& end) {
            return recovery->process_ended(end, PageRecovery::Clock::now());
          },
      .memory = main_window_memory(context.config.windows.front(), effects),
      .permissions = permission_hooks(
          std::make_shared<PermissionMemory>(user_state_folder().transform(permissions_file)), effects),
      .controls = window_controls(),
  };
  // Optional: with a null `parts` the window is made with just the hooks above. It runs before
  // create_window so that whatever it puts in the request takes effect.
  if (parts) parts->serve(request);
  // Set last, so the window carries the fixed label whatever the configuration entry or `parts`
  // put there.
  request.window.label = std::string(config::main_window_label);
  return app.create_window(std::move(request));
}

}  // namespace veltrano
