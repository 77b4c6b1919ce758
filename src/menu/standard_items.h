#pragma once
// The standard menu items: one row per kind, with its stored title and its
// key equivalent. What each action does on a platform is that platform's
// table: the GTK layer's in platform/gtk/linux_menu_map.h, the macOS
// selectors in docs/platform-map.md.
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "platform/menu_model.h"

namespace veltrano::menu {

using Action = platform::MenuAction;

struct StandardItem {
  Action action;
  std::string_view id;              // stable lower-case name, usable as a platform action name
  std::string_view stored_title;    // mnemonic markers, {name} placeholder
  std::string_view key_equivalent;  // a chord such as "Shift+Command+Z", "" when none
};

// clang-format off
inline constexpr std::array standard_items{
  //           action                      id                    stored title            key equivalent
  StandardItem{Action::about,              "about",              "About {name}",         ""},
  StandardItem{Action::services,           "services",           "Services",             ""},
  StandardItem{Action::hide,               "hide",               "Hide {name}",          "Command+H"},
  StandardItem{Action::hide_others,        "hide_others",        "Hide Others",          "Option+Command+H"},
  StandardItem{Action::show_all,           "show_all",           "Show All",             ""},
  StandardItem{Action::quit,               "quit",               "Quit {name}",          "Command+Q"},
  StandardItem{Action::close_window,       "close_window",       "C&lose Window",        "Command+W"},
  StandardItem{Action::undo,               "undo",               "Undo",                 "Command+Z"},
  StandardItem{Action::redo,               "redo",               "Redo",                 "Shift+Command+Z"},
  StandardItem{Action::cut,                "cut",                "Cut",                  "Command+X"},
  StandardItem{Action::copy,               "copy",               "Copy",                 "Command+C"},
  StandardItem{Action::paste,              "paste",              "Paste",                "Command+V"},
  StandardItem{Action::select_all,         "select_all",         "Select &All",          "Command+A"},
  StandardItem{Action::toggle_fullscreen,  "toggle_fullscreen",  "Toggle Full Screen",   "Control+Command+F"},
  StandardItem{Action::minimize,           "minimize",           "Minimize",             "Command+M"},
  StandardItem{Action::zoom,               "zoom",               "Zoom",                 ""},
  StandardItem{Action::bring_all_to_front, "bring_all_to_front", "Bring All to Front",   ""},
};
// clang-format on

// The stable identifier of an action ("close_window").
std::string_view action_id(Action action);

// The row of `action` in `items`, if any.
std::optional<StandardItem> find_item(std::span<const StandardItem> items, Action action);

}  // namespace veltrano::menu
