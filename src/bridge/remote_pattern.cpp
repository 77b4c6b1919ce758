/*
 * Compiles a grant's text into a URL pattern: repair the text, split it into components, widen the
 * empty ones, then compile.
 */
#include "bridge/remote_pattern.h"

#include "support/utf8_text.h"
#include "urlpattern/constructor_parser.h"

namespace veltrano::bridge {

std::expected<RemotePattern, std::string> RemotePattern::create(std::string_view raw_text) {
  std::string text = support::to_well_formed(raw_text);
  auto init = urlpattern::parse_constructor_string(text);
  if (!init) return std::unexpected(init.error().message);
  // Without a base address, a pattern that names no scheme cannot be resolved.
  if (!init->protocol) {
    return std::unexpected(urlpattern::relative_pattern_without_base(text).message);
  }

  const auto wildcard_if = [](std::optional<std::string>& component, bool slash_too) {
    if (!component || component->empty() || (slash_too && *component == "/")) component.emplace("*");
  };
  wildcard_if(init->pathname, true);
  wildcard_if(init->search, false);
  wildcard_if(init->hash, false);
  // A special scheme's default port is turned into "" by create() itself.

  auto pattern = urlpattern::UrlPattern::create(*init);
  if (!pattern) return std::unexpected(pattern.error().message);
  return RemotePattern(std::move(text), std::move(*pattern));
}

}  // namespace veltrano::bridge
