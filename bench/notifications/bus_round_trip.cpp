// bench_bus_round_trip --address ADDRESS [--calls N] [--gap-ms MS]
//
// Times N calls of GetCapabilities to whoever owns
// org.freedesktop.Notifications on the bus at ADDRESS, one after another on a
// connection of its own, MS milliseconds apart, and prints the round trips in
// milliseconds as one JSON array. It is the part of a delivery the shell
// cannot avoid: one call over the bus and its answer.
#include <gio/gio.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "platform/freedesktop/glib_ptr.h"

int main(int argc, char** argv) {
  using namespace veltrano::platform;
  std::string address;
  int calls = 500;
  int gap_ms = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--address") {
      address = argv[i + 1];
    } else if (flag == "--calls") {
      calls = std::atoi(argv[i + 1]);
    } else if (flag == "--gap-ms") {
      gap_ms = std::atoi(argv[i + 1]);
    }
  }
  if (address.empty() || calls <= 0) {
    std::fputs("usage: bench_bus_round_trip --address ADDRESS [--calls N] [--gap-ms MS]\n", stderr);
    return 2;
  }
  GErrorPtr error;
  GObjectPtr<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, out_ptr(error)));
  if (!bus) {
    std::fprintf(stderr, "bench_bus_round_trip: %s\n", error->message);
    return 1;
  }
  std::string times = "[";
  for (int i = 0; i < calls; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
    const auto start = std::chrono::steady_clock::now();
    GVariantPtr reply(g_dbus_connection_call_sync(bus.get(), "org.freedesktop.Notifications",
                                                  "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                                  "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, out_ptr(error)));
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (!reply) {
      std::fprintf(stderr, "bench_bus_round_trip: %s\n", error->message);
      return 1;
    }
    times += (i ? "," : "") + std::to_string(took.count());
  }
  std::printf("%s]\n", times.c_str());
  return 0;
}
