/*
 * Decides whether an address or path may be opened with a given application, by matching it
 * against the scope's entries. An entry counts only if its target, application rule and pattern
 * all match, and a matching deny entry wins over the allow entries. An empty scope therefore
 * refuses everything. A refusal copies the text and the application into its error, which can then
 * outlive the caller's views.
 */
#include "opener/scope.h"

#include <algorithm>

#include "support/glob.h"

namespace veltrano::opener {

namespace {

bool admits(const std::optional<ApplicationRule>& rule, std::optional<std::string_view> application) {
  if (!rule) return !application;
  if (const bool* any = std::get_if<bool>(&*rule)) return *any;
  // Only the text alternative is left here, so std::get cannot throw. A rule of "viewer" matches
  // "viewer" alone, and a request that names no application fails it.
  return application && *application == std::get<std::string>(*rule);
}

bool any_matches(const std::vector<ScopeEntry>& entries, ScopeEntry::Target target, std::string_view text,
                 std::optional<std::string_view> application) {
  return std::ranges::any_of(entries, [&](const ScopeEntry& entry) {
    return entry_matches(entry, target, text, application);
  });
}

bool allowed(const Scope& scope, ScopeEntry::Target target, std::string_view text,
             std::optional<std::string_view> application) {
  if (any_matches(scope.deny, target, text, application)) return false;
  return any_matches(scope.allow, target, text, application);
}

bool has_parent_component(std::string_view path) {
  while (!path.empty()) {
    const auto slash = path.find('/');
    // Whole components are compared, and before the end test, so a final ".." counts too. "a/../b"
    // is caught on the second pass, while "a..b/c" has no such component.
    if (path.substr(0, slash) == "..") return true;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return false;
}

std::optional<std::string> owned(std::optional<std::string_view> text) {
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

}  // namespace

bool entry_matches(const ScopeEntry& entry, ScopeEntry::Target target, std::string_view text,
                   std::optional<std::string_view> application) {
  return entry.target == target && admits(entry.application, application) &&
         support::glob_match(entry.pattern, text);
}

std::expected<void, OpenerError> check_url_scope(const Scope& scope, std::string_view address,
                                                 std::optional<std::string_view> application) {
  if (!allowed(scope, ScopeEntry::Target::address, address, application))
    return std::unexpected(OpenerError::forbidden_url(std::string(address), owned(application)));
  return {};
}

std::expected<void, OpenerError> check_path_scope(const Scope& scope, std::string_view path,
                                                  std::optional<std::string_view> application) {
  if (has_parent_component(path) || !allowed(scope, ScopeEntry::Target::path, path, application))
    return std::unexpected(OpenerError::forbidden_path(std::string(path), owned(application)));
  return {};
}

}  // namespace veltrano::opener
