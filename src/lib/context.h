#pragma once
// The application context: built once at start-up, read-only afterwards.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "lib/config.h"
#include "lib/page_recovery.h"
#include "lib/semver.h"
#include "url/url.h"

namespace veltrano {

// A 32x32 RGBA image, 8 bits per channel.
struct WindowIcon {
  static constexpr int size = 32;
  std::vector<std::uint8_t> rgba;  // size * size * 4 bytes
};

struct ApplicationContext {
  config::ApplicationConfig config;
  config::PackageInfo package;
  SemanticVersion version;
  url::Url start_url;
  url::Url frontend_location;
  url::Url development_address;
  WindowIcon default_window_icon;
  // The shell serves nothing of its own: every page comes from the remote
  // application, so the asset set stays empty.
  std::vector<std::string> assets;
  // Pauses of the main window's retries when its page cannot be reached.
  RecoveryTimings recovery;
};

// The default window icon: every pixel opaque #F97316.
WindowIcon default_window_icon();

// Builds the context from the compiled-in configuration. A text that fails to
// parse is a defect in the build; the error names it.
std::expected<ApplicationContext, std::string> build_context();

// The same from an explicit configuration, so the failure path can be tested.
std::expected<ApplicationContext, std::string> build_context(config::ApplicationConfig config,
                                                             config::PackageInfo package);

}  // namespace veltrano
