#pragma once
// The application context: built once at start-up from the compiled-in
// configuration, read-only afterwards. It keeps what the running shell
// reads; texts that only have to be valid (the start and development
// addresses, the version) are checked while it is built and not kept.
#include <expected>
#include <string>

#include "shell/config.h"
#include "shell/page_recovery.h"
#include "url/url.h"

namespace veltrano {

struct ApplicationContext {
  config::ApplicationConfig config;
  config::PackageInfo package;
  // Where the bridge's remote-access patterns are resolved against.
  url::Url frontend_location;
  // Pauses of the main window's retries when its page cannot be reached.
  RecoveryTimings recovery;
};

// Builds the context from the compiled-in configuration. A text that fails to
// parse is a defect in the build; the error names it.
std::expected<ApplicationContext, std::string> build_context();

// The same from an explicit configuration, so the failure path can be tested.
std::expected<ApplicationContext, std::string> build_context(config::ApplicationConfig config,
                                                             config::PackageInfo package);

}  // namespace veltrano
