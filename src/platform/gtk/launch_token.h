#pragma once
// A launcher's permission for the window to take the focus (an X11 startup
// id or a Wayland activation token), carried from a second launch to the
// running instance and used when the window is presented.
//
// GTK 3 forwards only the X11 name, and only when it read one at start-up,
// so the application here adds the token to the hand-over itself
// ("activation-token" in the platform data, the name later GTKs and
// launchers use) and reads it back on the receiving side.
#include <gtk/gtk.h>

#include <string>

namespace veltrano::platform::gtk {

// A GtkApplication that sends `outgoing_token` (may be "") with every call
// to a running instance, and keeps the token of the call it is handling.
GtkApplication* token_carrying_application_new(const char* id, GApplicationFlags flags, const std::string& outgoing_token);

// The token of the activate or open being handled now; "" when none came.
std::string incoming_launch_token(GtkApplication* application);

// The launcher's token from the environment (XDG_ACTIVATION_TOKEN, else
// DESKTOP_STARTUP_ID), or "". Call before GTK starts, which takes the
// latter away.
std::string launcher_token_from_environment();

// Brings `window` forward, restored if minimised, letting it take the focus
// with `token` ("" for none) on X11 and on Wayland alike.
void present_with_token(GtkWindow* window, const std::string& token);

}  // namespace veltrano::platform::gtk
