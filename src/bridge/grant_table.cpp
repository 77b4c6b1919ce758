/*
 * Decides whether a command may run for a caller. authorise tries two exemptions first and then
 * relies on resolve, which looks up the full command name and keeps the entries that pass both the
 * caller test and the label test. The entries returned are pointers into the table, so they hold
 * only while it lives unchanged.
 */
#include "bridge/grant_table.h"

#include <algorithm>

#include "bridge/channel.h"
#include "support/glob.h"

namespace veltrano::bridge {
namespace {

// An empty pattern list matches nothing, so an entry with neither windows nor webviews never
// applies.
bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns, [&](const std::string& p) { return support::glob_match(p, label); });
}

}  // namespace

std::string not_allowed_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

bool GrantEntry::admits(const CallerOrigin& origin) const {
  if (std::holds_alternative<LocalCaller>(caller)) return origin.is_local();
  const auto& remote = std::get<RemoteCaller>(caller);
  // A remote entry never admits local content, and one without a compiled pattern admits nobody.
  return !origin.is_local() && remote.pattern && remote.pattern->matches(origin.address);
}

bool GrantEntry::applies_to(std::string_view window_label, std::string_view webview_label) const {
  // One match in either list is enough: with webviews empty and windows holding "main", the entry
  // covers whichever web view sits in window "main".
  return any_matches(webviews, webview_label) || any_matches(windows, window_label);
}

std::optional<GrantedEntries> GrantTable::resolve(std::string_view command, std::string_view window_label,
                                                  std::string_view webview_label,
                                                  const CallerOrigin& origin) const {
  auto found = grants_.find(command);
  if (found == grants_.end()) return std::nullopt;
  GrantedEntries kept;
  for (const GrantEntry& entry : found->second) {
    if (entry.admits(origin) && entry.applies_to(window_label, webview_label)) kept.push_back(&entry);
  }
  // authorise tests only whether a value is present, so an empty list returned here would pass as
  // a grant.
  if (kept.empty()) return std::nullopt;
  return kept;
}

std::expected<GrantedEntries, std::string> GrantTable::authorise(std::string_view command,
                                                                 const CallerOrigin& origin,
                                                                 std::string_view window_label,
                                                                 std::string_view webview_label) const {
  // 1. Fetching channel data is how a granted command's own answer reaches
  // the page; it needs no grant of its own.
  if (command == channel_fetch_command) return GrantedEntries{};
  // 2. The shell's own commands, from local content, when it has no
  // permissions for them to check.
  if (!command.starts_with(plugin_prefix) && origin.is_local() && !own_permission_catalogue_) {
    // The empty list is still a success, so callers must test the expected and not the number of
    // entries.
    return GrantedEntries{};
  }
  // 3, 4. Everything else needs a grant.
  auto entries = resolve(command, window_label, webview_label, origin);
  if (!entries) return std::unexpected(not_allowed_text(command));
  return std::move(*entries);
}

}  // namespace veltrano::bridge
