/*
 * Opens an address through an external launcher program. A named application gets a single
 * launcher that is run to its end; otherwise the default launchers are tried in order. The shorter
 * open_url supplies the system's launchers and calls to the longer one.
 */
#include "opener/open_url.h"

#include <cerrno>

#include "opener/launch.h"
#include "opener/launchers.h"

namespace veltrano::opener {

Command named_application_command(std::string_view launcher, std::string_view address, std::string_view application) {
#if defined(__APPLE__)
  return {std::string(launcher), {std::string(address), "-a", std::string(application)}};
#else
  return {std::string(launcher), {std::string(application), std::string(address)}};
#endif
}

Launchers system_launchers() {
  return {{default_launchers.begin(), default_launchers.end()}, std::string(named_application_launcher)};
}

std::expected<void, OpenerError> open_url(std::string_view address, std::optional<std::string_view> application) {
  return open_url(address, application, system_launchers(), real_system_calls());
}

std::expected<void, OpenerError> open_url(std::string_view address, std::optional<std::string_view> application,
                                          const Launchers& launchers, const SystemCalls& calls) {
  if (application) {
    // Waits for the launcher to exit, and its failure is final: the default launchers are not
    // tried instead.
    return run_to_completion(named_application_command(launchers.named_application, address, *application), calls);
  }
  // Without any launcher there is no start error to report; say which.
  std::expected<void, OpenerError> outcome = std::unexpected(OpenerError::io_system(ENOENT));
  for (const auto& launcher : launchers.default_handlers) {
    outcome = start_detached(Command{launcher, {std::string(address)}}, calls);
    // Success means the program was executed, not that it opened the address. If the first of two
    // launchers cannot start, the second one's result replaces its error.
    if (outcome) break;
  }
  return outcome;
}

}  // namespace veltrano::opener
