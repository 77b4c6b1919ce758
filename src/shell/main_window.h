#pragma once
// The set-up step that creates the main window, and its page-load hook.
#include <expected>
#include <string>
#include <string_view>

#include "platform/shell.h"
#include "shell/context.h"
#include "shell/effects.h"

namespace veltrano {

class ShellParts;

// Makes the windows the configuration marks for creation (`create`), before
// the main window: the shipped configuration marks none.
void create_listed_windows(platform::Application& app, const ApplicationContext& context);

// Makes the main window from the first window entry, with its hooks, and
// with the page bridge, notifications and downloads of `parts` if there are
// parts.
std::expected<void, std::string> setup_main_window(platform::Application& app, const ApplicationContext& context,
                                                   const Effects& effects, const ShellParts* parts);

// Evaluates the link-handler script after each finished load.
void on_page_load(platform::WebView& view, const platform::PageLoad& load, const Effects& effects);

inline constexpr std::string_view missing_window_message = "the main window configuration is missing";
inline constexpr std::string_view link_handler_failure_prefix = "veltrano: failed to inject link handler: ";

}  // namespace veltrano
