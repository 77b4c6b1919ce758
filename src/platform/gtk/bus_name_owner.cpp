/*
 * Asks the bus daemon for the process ID behind a name, then compares that process's executable
 * with this one's through /proc. The call is synchronous, so the caller can wait up to
 * bus_call_timeout_ms.
 */
#include "platform/gtk/bus_name_owner.h"

#include <sys/stat.h>

#include <string>

#include "platform/freedesktop/glib_ptr.h"

namespace veltrano::platform::gtk {
namespace {

constexpr int bus_call_timeout_ms = 2000;

// Device and inode decide, not the path text: stat follows the /proc links, so hard links match
// and a byte-for-byte copy does not. A failed stat counts as different.
bool same_file(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

bool name_held_by_this_program(GDBusConnection* bus, const std::string& name) {
  GErrorPtr error;
  GVariantPtr reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, bus_call_timeout_ms, nullptr, out_ptr(error)));
  // A name without an owner ends here too, as the bus answers with an error.
  if (!reply) return false;
  guint32 pid = 0;
  g_variant_get(reply.get(), "(u)", &pid);
  return pid != 0 && same_file("/proc/" + std::to_string(pid) + "/exe", "/proc/self/exe");
}

}  // namespace veltrano::platform::gtk
