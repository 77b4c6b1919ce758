#pragma once
// The right-click menu of a window that shows one web application: what a
// browser offers for links, images, text and the page, without the items
// that open other windows, download from anywhere or inspect the page.
#include <string_view>
#include <vector>

#include "platform/window_controls.h"

namespace veltrano {

inline constexpr std::string_view open_link_in_browser_label = "Open Link in Browser";
inline constexpr std::string_view copy_link_address_label = "Copy Link Address";
inline constexpr std::string_view save_image_label = "Save Image As…";
inline constexpr std::string_view paste_as_plain_text_label = "Paste as Plain Text";
inline constexpr std::string_view undo_label = "Undo";
inline constexpr std::string_view redo_label = "Redo";

// The menu for a click on `target`, given the items the web view offered,
// in their order. A home-domain link opens in the window with the web
// view's own item; any other link gets the shell's item, which hands it to
// the navigation policy and so to the system browser.
std::vector<platform::ContextMenuEntry> single_app_context_menu(const platform::ContextMenuTarget& target,
                                                                const std::vector<platform::ContextAction>& offered);

}  // namespace veltrano
