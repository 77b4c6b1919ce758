#pragma once
// Who holds a name on the session bus. A second launch hands over to the
// holder of the application's name; any program can take that name first,
// and handing over to it would end every launch without a window.
#include <gio/gio.h>

#include <string>

namespace veltrano::platform::gtk {

// True when the process holding `name` on `bus` runs the same executable
// file as this process. False when it runs another one, or when the bus
// cannot say (a holder in another PID namespace).
bool name_held_by_this_program(GDBusConnection* bus, const std::string& name);

}  // namespace veltrano::platform::gtk
