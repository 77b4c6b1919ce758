/*
 * Builds the application context from a configuration and package data, stopping at the first text
 * that does not parse. The addresses and the version are parsed while the configuration is still
 * whole; only then are both inputs moved into the result, so no check may be added after that move
 * that reads them.
 */
#include "lib/context.h"

namespace veltrano {

WindowIcon default_window_icon() {
  WindowIcon icon;
  icon.rgba.reserve(WindowIcon::size * WindowIcon::size * 4);
  for (int i = 0; i < WindowIcon::size * WindowIcon::size; ++i) {
    // One pixel in R, G, B, A order; 32 * 32 of them make the 4096 bytes reserved above.
    icon.rgba.insert(icon.rgba.end(), {0xF9, 0x73, 0x16, 0xFF});
  }
  return icon;
}

namespace {

// `what` opens the message, so an error reads "invalid start URL `<text>`: <reason>" and names the
// setting to correct.
std::expected<url::Url, std::string> parse_address(std::string_view what, const std::string& text) {
  auto parsed = url::parse(text);
  if (!parsed) return std::unexpected(std::string(what) + " `" + text + "`: " + parsed.error().message);
  return std::move(*parsed);
}

}  // namespace

std::expected<ApplicationContext, std::string> build_context(config::ApplicationConfig config,
                                                             config::PackageInfo package) {
  // Has to come first: front() on an empty vector is undefined.
  if (config.windows.empty()) return std::unexpected("the configuration has no window entry");
  auto start = parse_address("invalid start URL", config.windows.front().url);
  if (!start) return std::unexpected(start.error());
  // The front-end address is read twice: as the front-end location and as the
  // development address (which a release build never uses).
  auto frontend = parse_address("invalid front-end address", config.frontend_address);
  if (!frontend) return std::unexpected(frontend.error());
  auto development = parse_address("invalid development address", config.development_address);
  if (!development) return std::unexpected(development.error());
  auto version = parse_semantic_version(package.version);
  if (!version) return std::unexpected("invalid version `" + package.version + "`: " + version.error());

  // The recovery timings are not named here, so they keep their defaults.
  return ApplicationContext{
      .config = std::move(config),
      .package = std::move(package),
      .version = std::move(*version),
      .start_url = std::move(*start),
      .frontend_location = std::move(*frontend),
      .development_address = std::move(*development),
      .default_window_icon = default_window_icon(),
      .assets = {},
  };
}

std::expected<ApplicationContext, std::string> build_context() {
  return build_context(config::application_config(), config::package_info());
}

}  // namespace veltrano
