#pragma once
// The set-up step that creates the main window, and its page-load hook.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "lib/config.h"
#include "lib/context.h"
#include "lib/services.h"
#include "platform/shell.h"

namespace veltrano {

// What the set-up step attaches to the main window's web view besides its
// hooks: the document-start scripts, the bridge transports and downloads.
struct WebViewExtras {
  std::vector<platform::InitScript> init_scripts;
  platform::SchemeHandler ipc_scheme;
  platform::MessageHandler ipc_message;
  platform::DownloadHooks downloads;
};

// The platform's view of one window entry of the configuration.
platform::WindowOptions window_options(const config::WindowConfig& entry);

std::expected<void, std::string> setup_main_window(platform::Application& app, const ApplicationContext& context,
                                                   const ShellServices& services, WebViewExtras extras);

// Evaluates the link-handler script after each finished load.
void on_page_load(platform::WebView& view, const platform::PageLoad& load, const ShellServices& services);

inline constexpr std::string_view missing_window_message = "the main window configuration is missing";
inline constexpr std::string_view link_handler_failure_prefix = "veltrano: failed to inject link handler: ";

}  // namespace veltrano
