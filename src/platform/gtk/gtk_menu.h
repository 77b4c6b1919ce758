#pragma once
// The default menu bar on GTK: the menu data turned into a GMenu model
// installed as the application's menu bar, one application action per
// standard item and its accelerators.
#include <gtk/gtk.h>

#include <expected>
#include <string>

#include "menu/default_menu.h"
#include "platform/gtk/glib_ptr.h"

namespace veltrano::platform::gtk {

// The menu model for a built menu bar: one submenu per submenu of `bar`,
// separators as sections, each item bound to "app.<action id>". Items with
// no Linux meaning are left out; the Services submenu is kept, empty.
// GIO only: needs no display.
GObjectPtr<GMenu> menu_model(const menu::MenuBar& bar);

// Builds the default menu for `package` with the running application's
// name, adds its actions and accelerators to `app` and makes it the menu
// bar. Done once, at the ready moment, before any window exists.
std::expected<void, std::string> install_menu_bar(GtkApplication* app, const config::PackageInfo& package);

}  // namespace veltrano::platform::gtk
