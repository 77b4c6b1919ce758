#pragma once
// Hands an address to the operating system so that the user's default
// application for it (or the named application) opens it.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "opener/opener_error.h"
#include "opener/system_calls.h"

namespace veltrano::opener {

// With no application: starts the default launchers in turn, detached, and
// succeeds with the first that starts; the launcher's own outcome is never
// seen. With an application: runs the named-application launcher and waits
// for its exit status. The address is passed on unchanged. Failures are
// always of kind io.
std::expected<void, OpenerError> open_url(std::string_view address,
                                          std::optional<std::string_view> application = std::nullopt);

// The programs open_url uses; tests supply programs of their own.
struct Launchers {
  std::vector<std::string> default_handlers;
  std::string named_application;
};

Launchers system_launchers();

std::expected<void, OpenerError> open_url(std::string_view address, std::optional<std::string_view> application,
                                          const Launchers& launchers, const SystemCalls& calls);

}  // namespace veltrano::opener
