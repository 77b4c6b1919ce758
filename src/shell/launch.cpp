/*
 * Turns the command line into an outcome: end with a status, open a given page, or start as usual
 * when both fields are empty. act_on_launch serves a starting process, and
 * accept_handed_over_address serves one already running. Both route the address by the same rules,
 * but only the first can end the process. Failures are reported through the effects' line writer,
 * answers to the user on standard output.
 */
#include "shell/launch.h"

#include <cstdio>
#include <cstdlib>

#include "shell/build_config.h"
#include "shell/launch_address.h"
#include "shell/launch_arguments.h"
#include "shell/navigation_policy.h"
#include "shell/permission_memory.h"

namespace veltrano {
namespace {

void write_output_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int forget_permission_answers(const Effects& effects) {
  const auto folder = user_state_folder();
  // No state folder at all: nothing was ever remembered.
  const std::expected<bool, std::string> forgotten = folder ? forget_permissions(*folder) : false;
  // This tests whether the call failed, not the bool inside: a success holding false means there
  // was nothing to forget, which still ends with status 0.
  if (!forgotten) {
    effects.write_error_line(std::string(forget_failure_prefix) + forgotten.error());
    return 1;
  }
  write_output_line(*forgotten ? permissions_forgotten_line : no_permissions_line);
  return 0;
}

// Hands a foreign address to the browser as the window's links go there;
// false when the opener failed (and said so).
bool open_in_browser(const std::string& address, const Effects& effects) {
  if (auto opened = effects.open_address(address); !opened) {
    effects.write_error_line(std::string(open_failure_prefix) + address + std::string(open_failure_infix) +
                              opened.error());
    return false;
  }
  return true;
}

}  // namespace

LaunchOutcome act_on_launch(std::span<const std::string> arguments, const Effects& effects) {
  const LaunchArguments launch = read_launch_arguments(arguments);
  // The flag wins over an address: when both are given, the address is neither opened nor
  // reported.
  if (launch.forget_permissions) return {.end_status = forget_permission_answers(effects), .window_address = {}};
  if (!launch.address) return {};
  LaunchAddress routed = route_launch_address(*launch.address, build::home_domain);
  switch (routed.route) {
    case LaunchRoute::window:
      return {.end_status = {}, .window_address = std::move(routed.address)};
    case LaunchRoute::browser:
      // The process ends even when the opener fails; status 1 then tells the caller, and no window
      // appears in the browser's place.
      return {.end_status = open_in_browser(routed.address, effects) ? 0 : 1, .window_address = {}};
    case LaunchRoute::refused:
      // The empty outcome returned after this line lets the start go on with the usual page.
      effects.write_error_line(routed.refusal);
      return {};
  }
  return {};
}

std::optional<std::string> accept_handed_over_address(const std::string& address, const Effects& effects) {
  LaunchAddress routed = route_launch_address(address, build::home_domain);
  switch (routed.route) {
    case LaunchRoute::window:
      return std::move(routed.address);
    case LaunchRoute::browser:
      // The result is dropped on purpose: a failure has already written its line, and the running
      // window keeps its page either way.
      open_in_browser(routed.address, effects);
      return std::nullopt;
    case LaunchRoute::refused:
      effects.write_error_line(routed.refusal);
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace veltrano
