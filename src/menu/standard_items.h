#pragma once
// The standard menu items: one row per kind, with its stored title, its
// macOS key equivalent and action, and what it does on Linux.
//
// How the macOS menu lands on Linux (the platform layer reads `linux_role`):
//   About           -> the toolkit's About dialog with name and version
//   Hide {name}     -> minimises the window (Linux has no hiding of a whole
//                      application); Command-H becomes Ctrl+H
//   Minimize        -> minimises the window
//   Zoom            -> toggles the window's maximised state; no key
//   Toggle Full Screen -> toggles full screen; Control-Command-F has no Linux
//                      reading (Ctrl already stands for Command), so it takes
//                      the GNOME convention, F11
//   Close Window    -> closes the window exactly as its close button does
//   Quit {name}     -> quits the application
//   Undo … Select All -> the web view's editing commands on whatever has focus
//
// Rows with no Linux meaning, kept in the data so the menu stays one table:
//   Services        -> the system fills this submenu on macOS; Linux has no
//                      services menu, so the platform layer leaves it out
//   Hide Others, Show All -> there are no other applications to hide from
//                      inside one application on Linux; left out
//   Bring All to Front -> not in the default menu; the window manager's job
// Outside the menu, the application lifecycle has no Linux counterpart for
// the Dock icon, reopen (a Dock click) and the activation policy: a GTK
// application always has its window on the taskbar, and a second launch is
// a process of its own.
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "platform/menu_model.h"

namespace veltrano::menu {

using Action = platform::MenuAction;
using platform::LinuxRole;

struct StandardItem {
  Action action;
  std::string_view id;               // stable lower-case name, usable as a platform action name
  std::string_view stored_title;     // mnemonic markers, {name} placeholder
  std::string_view key_equivalent;   // macOS chord, "" when none
  std::string_view macos_action;     // the selector sent, "" when none
  LinuxRole linux_role;
  std::string_view linux_key;        // the Linux convention where the chord has no Linux reading
  std::string_view editing_command;  // the web view's command name, for editing_command
};

// clang-format off
inline constexpr std::array standard_items{
  //           action                      id                    stored title            key equivalent           macOS action                 on Linux                        Linux key  editing
  StandardItem{Action::about,              "about",              "About {name}",         "",                      "",                          LinuxRole::about_dialog,        "",        ""},
  StandardItem{Action::services,           "services",           "Services",             "",                      "",                          LinuxRole::not_applicable,      "",        ""},
  StandardItem{Action::hide,               "hide",               "Hide {name}",          "Command+H",             "hide:",                     LinuxRole::minimize_window,     "",        ""},
  StandardItem{Action::hide_others,        "hide_others",        "Hide Others",          "Option+Command+H",      "hideOtherApplications:",    LinuxRole::not_applicable,      "",        ""},
  StandardItem{Action::show_all,           "show_all",           "Show All",             "",                      "unhideAllApplications:",    LinuxRole::not_applicable,      "",        ""},
  StandardItem{Action::quit,               "quit",               "Quit {name}",          "Command+Q",             "terminate:",                LinuxRole::quit,                "",        ""},
  StandardItem{Action::close_window,       "close_window",       "C&lose Window",        "Command+W",             "performClose:",             LinuxRole::close_window,        "",        ""},
  StandardItem{Action::undo,               "undo",               "Undo",                 "Command+Z",             "undo:",                     LinuxRole::editing_command,     "",        "Undo"},
  StandardItem{Action::redo,               "redo",               "Redo",                 "Shift+Command+Z",       "redo:",                     LinuxRole::editing_command,     "",        "Redo"},
  StandardItem{Action::cut,                "cut",                "Cut",                  "Command+X",             "cut:",                      LinuxRole::editing_command,     "",        "Cut"},
  StandardItem{Action::copy,               "copy",               "Copy",                 "Command+C",             "copy:",                     LinuxRole::editing_command,     "",        "Copy"},
  StandardItem{Action::paste,              "paste",              "Paste",                "Command+V",             "paste:",                    LinuxRole::editing_command,     "",        "Paste"},
  StandardItem{Action::select_all,         "select_all",         "Select &All",          "Command+A",             "selectAll:",                LinuxRole::editing_command,     "",        "SelectAll"},
  StandardItem{Action::toggle_fullscreen,  "toggle_fullscreen",  "Toggle Full Screen",   "Control+Command+F",     "toggleFullScreen:",         LinuxRole::toggle_fullscreen,   "F11",     ""},
  StandardItem{Action::minimize,           "minimize",           "Minimize",             "Command+M",             "performMiniaturize:",       LinuxRole::minimize_window,     "",        ""},
  StandardItem{Action::zoom,               "zoom",               "Zoom",                 "",                      "performZoom:",              LinuxRole::toggle_maximize,     "",        ""},
  StandardItem{Action::bring_all_to_front, "bring_all_to_front", "Bring All to Front",   "",                      "arrangeInFront:",           LinuxRole::not_applicable,      "",        ""},
};
// clang-format on

// The stable identifier of an action ("close_window").
std::string_view action_id(Action action);

// The row of `action` in `items`, if any.
std::optional<StandardItem> find_item(std::span<const StandardItem> items, Action action);

}  // namespace veltrano::menu
