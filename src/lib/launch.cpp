/*
 * Turns the arguments of a launch, or an address handed over later, into what happens next. Both
 * ways use route_launch_address, which sends an address to the window, to the browser or nowhere.
 * A launch can also yield an end status, while a handed-over address yields just the window's
 * address or nothing.
 */
#include "lib/launch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "lib/build_config.h"
#include "lib/launch_address.h"
#include "lib/launch_arguments.h"
#include "lib/navigation_policy.h"

namespace veltrano {
namespace {

void write_output_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // Flushed at once, so the line is out even when stdout is a pipe or a file, which is buffered in
  // blocks.
  std::fflush(stdout);
}

// Turns an unset variable into "", since a string made from a null pointer is undefined; unset and
// empty look the same to the caller.
const char* environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

int forget_permissions(const ShellServices& services) {
  const auto file = permissions_file(environment_value("XDG_STATE_HOME"), environment_value("HOME"));
  std::error_code error;
  // A file that does not exist gives false without an error, so having nothing to forget still
  // ends with status 0 and has its own line.
  const bool removed = std::filesystem::remove(file, error);
  if (error) {
    services.write_error_line(std::string(forget_failure_prefix) + file.string() + ": " + error.message());
    return 1;
  }
  write_output_line(removed ? permissions_forgotten_line : no_permissions_line);
  return 0;
}

// Hands a foreign address to the browser as the window's links go there;
// false when the opener failed (and said so).
bool open_in_browser(const std::string& address, const ShellServices& services) {
  if (auto opened = services.open_address(address); !opened) {
    services.write_error_line(std::string(open_failure_prefix) + address + std::string(open_failure_infix) +
                              opened.error());
    return false;
  }
  return true;
}

}  // namespace

LaunchOutcome act_on_launch(std::span<const std::string> arguments, const ShellServices& services) {
  const LaunchArguments launch = read_launch_arguments(arguments);
  // Comes before the address: when both are given, the permissions are forgotten and the address
  // is not looked at.
  if (launch.forget_permissions) return {.end_status = forget_permissions(services), .window_address = {}};
  if (!launch.address) return {};
  LaunchAddress routed = route_launch_address(*launch.address, build::home_domain);
  switch (routed.route) {
    case LaunchRoute::window:
      return {.end_status = {}, .window_address = std::move(routed.address)};
    case LaunchRoute::browser:
      return {.end_status = open_in_browser(routed.address, services) ? 0 : 1, .window_address = {}};
    case LaunchRoute::refused:
      services.write_error_line(routed.refusal);
      // The same outcome as a launch without an address, apart from the error line.
      return {};
  }
  return {};
}

std::optional<std::string> accept_handed_over_address(const std::string& address, const ShellServices& services) {
  LaunchAddress routed = route_launch_address(address, build::home_domain);
  switch (routed.route) {
    case LaunchRoute::window:
      return std::move(routed.address);
    case LaunchRoute::browser:
      // The result is dropped because there is no status to return here, and a failure has already
      // been written out.
      open_in_browser(routed.address, services);
      return std::nullopt;
    case LaunchRoute::refused:
      services.write_error_line(routed.refusal);
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace veltrano
