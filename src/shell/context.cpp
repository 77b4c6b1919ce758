/*
 * Checks the configuration's texts in a fixed order and stops at the first that fails, so the
 * caller gets one message, not a list. The form without arguments feeds the compiled-in values to
 * the two-argument form, which does the checking. The front-end URL is the one parse result
 * carried into the context.
 */
#include "shell/context.h"

#include "shell/semver.h"

namespace veltrano {
namespace {

std::expected<url::Url, std::string> parse_address(std::string_view what, const std::string& text) {
  auto parsed = url::parse(text);
  if (!parsed) return std::unexpected(std::string(what) + " `" + text + "`: " + parsed.error().message);
  return std::move(*parsed);
}

}  // namespace

std::expected<ApplicationContext, std::string> build_context(config::ApplicationConfig config,
                                                             config::PackageInfo package) {
  // Must come first: the next check calls front(), which is undefined on an empty vector.
  if (config.windows.empty()) return std::unexpected("the configuration has no window entry");
  if (auto start = parse_address("invalid start URL", config.windows.front().window.url); !start) {
    return std::unexpected(start.error());
  }
  // The front-end address is read twice: as the front-end location and as the
  // development address (which a release build never uses).
  auto frontend = parse_address("invalid front-end address", config.frontend_address);
  if (!frontend) return std::unexpected(frontend.error());
  if (auto development = parse_address("invalid development address", config.development_address); !development) {
    return std::unexpected(development.error());
  }
  if (auto version = parse_semantic_version(package.version); !version) {
    return std::unexpected("invalid version `" + package.version + "`: " + version.error());
  }
  // The arguments are moved only here, after the last check, because the error messages above
  // still quote their texts.
  return ApplicationContext{
      .config = std::move(config),
      .package = std::move(package),
      .frontend_location = std::move(*frontend),
      .recovery = {},
  };
}

std::expected<ApplicationContext, std::string> build_context() {
  return build_context(config::application_config(), config::package_info());
}

}  // namespace veltrano
