#pragma once
// How the standard menu lands on Linux: one row per action saying what the
// item does here and which key it takes. The menu data (menu/) knows only
// actions, titles and key equivalents; every Linux choice is in this table.
//
//   About {name}        the toolkit's About dialog with name and version
//   Services            left out: the system fills it elsewhere, nothing
//                       does on Linux, so it would stay an empty submenu
//   Hide {name}         minimises the window (one application cannot hide
//                       itself as a whole here); no key: Ctrl+H belongs to
//                       the page (web apps use it, e.g. in text fields)
//   Hide Others, Show All, Bring All to Front
//                       left out: no counterpart inside one application;
//                       arranging windows is the window manager's job
//   Quit {name}         asks every window to close, as their close buttons
//   Close Window        closes the window exactly as its close button does
//   Undo … Select All   the web view's editing commands on what has focus
//   Toggle Full Screen  toggles full screen; Control-Command-F has no Linux
//                       reading (Ctrl already stands for Command), so it
//                       takes the GNOME convention, F11
//   Minimize            minimises the window; no key: Ctrl+M is the page's
//   Zoom                toggles the maximised state; no key
//
// Key equivalents become accelerators by Command -> Ctrl, Option -> Alt,
// Shift -> Shift. A submenu left with no entries on Linux (Services, Help
// while nothing fills it) is left out of the menu bar.
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/menu_model.h"

namespace veltrano::platform::gtk {

enum class LinuxRole {
  about_dialog,       // the toolkit's About dialog
  minimize_window,
  toggle_maximize,
  toggle_fullscreen,
  close_window,       // as the window's close button
  quit,               // every window asked to close
  editing_command,    // the web view's editing command named in the row
  not_applicable,     // no Linux counterpart: the item is left out
};

// Whose a key equivalent is on Linux.
enum class LinuxKey {
  derived,  // the accelerator read from the key equivalent
  own,      // the row's own accelerator (the chord has no Linux reading)
  page,     // none: the page keeps the key
};

struct LinuxItem {
  MenuAction action;
  LinuxRole role;
  LinuxKey key = LinuxKey::derived;
  std::string_view accelerator;      // for LinuxKey::own, GTK syntax
  std::string_view editing_command;  // for LinuxRole::editing_command
};

// clang-format off
inline constexpr std::array linux_items{
  //        action                          role                            key               accelerator  editing command
  LinuxItem{MenuAction::about,              LinuxRole::about_dialog},
  LinuxItem{MenuAction::services,           LinuxRole::not_applicable},
  LinuxItem{MenuAction::hide,               LinuxRole::minimize_window,     LinuxKey::page},
  LinuxItem{MenuAction::hide_others,        LinuxRole::not_applicable},
  LinuxItem{MenuAction::show_all,           LinuxRole::not_applicable},
  LinuxItem{MenuAction::quit,               LinuxRole::quit},
  LinuxItem{MenuAction::close_window,       LinuxRole::close_window},
  LinuxItem{MenuAction::undo,               LinuxRole::editing_command,     LinuxKey::derived, "",         "Undo"},
  LinuxItem{MenuAction::redo,               LinuxRole::editing_command,     LinuxKey::derived, "",         "Redo"},
  LinuxItem{MenuAction::cut,                LinuxRole::editing_command,     LinuxKey::derived, "",         "Cut"},
  LinuxItem{MenuAction::copy,               LinuxRole::editing_command,     LinuxKey::derived, "",         "Copy"},
  LinuxItem{MenuAction::paste,              LinuxRole::editing_command,     LinuxKey::derived, "",         "Paste"},
  LinuxItem{MenuAction::select_all,         LinuxRole::editing_command,     LinuxKey::derived, "",         "SelectAll"},
  LinuxItem{MenuAction::toggle_fullscreen,  LinuxRole::toggle_fullscreen,   LinuxKey::own,     "F11"},
  LinuxItem{MenuAction::minimize,           LinuxRole::minimize_window,     LinuxKey::page},
  LinuxItem{MenuAction::zoom,               LinuxRole::toggle_maximize},
  LinuxItem{MenuAction::bring_all_to_front, LinuxRole::not_applicable},
};
// clang-format on

// The row of `action`; an action with no row has no Linux meaning.
LinuxItem linux_item(MenuAction action);

// The GTK accelerator for a key equivalent, e.g. "<Control><Shift>z". A
// chord with the macOS Control key has none: Ctrl already stands for Command.
std::optional<std::string> derived_accelerator(const KeyEquivalent& key);

// The accelerator `item` gets on Linux, none when it has no key or leaves
// it to the page; an error when its chord has no Linux reading and its row
// no accelerator of its own.
std::expected<std::optional<std::string>, std::string> linux_accelerator(const MenuItem& item);

// Checks that every item of `bar` can be made on Linux; the first that
// cannot, as a message.
std::expected<void, std::string> check_linux_menu(const MenuBar& bar);

}  // namespace veltrano::platform::gtk
