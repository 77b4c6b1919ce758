#pragma once
// The right-click menu: WebKit's items become neutral actions, the shell
// says which to show and which of its own to add, and the menu is rebuilt
// from that. A page that handles contextmenu itself never gets here.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/freedesktop/glib_ptr.h"
#include "platform/window_controls.h"

namespace veltrano::platform::gtk {

// The handler stays connected while the caller keeps what is returned.
// `hook` and `on_shown` outlive it.
SignalConnection install_context_menu(WebKitWebView* view, const ContextMenuHook& hook,
                                      const std::function<void(const std::vector<std::string>&)>& on_shown);

}  // namespace veltrano::platform::gtk
