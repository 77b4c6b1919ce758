#pragma once
// The default menu bar on GTK: the menu data turned into a GMenu model
// installed as the application's menu bar, one application action per
// standard item and its accelerators.
#include <gtk/gtk.h>

#include <expected>
#include <string>

#include "platform/menu_model.h"
#include "platform/freedesktop/glib_ptr.h"

namespace veltrano::platform::gtk {

// The menu model for a built menu bar: one submenu per submenu of `bar`,
// separators as sections, each item bound to "app.<action id>". Items with
// no Linux meaning are left out, and so is a submenu left with no entries.
// GIO only: needs no display.
GObjectPtr<GMenu> menu_model(const MenuBar& bar);

// Adds the actions and accelerators of `bar` to `app` and makes it the menu
// bar. Done once, at the ready moment, before any window exists.
void install_menu_bar(GtkApplication* app, const MenuBar& bar);

// Hides the menu bar of `window` while it is full screen (F11, or a page's
// element asking for it) and shows it again after.
SignalConnection hide_menu_bar_in_full_screen(GtkWindow* window);

}  // namespace veltrano::platform::gtk
