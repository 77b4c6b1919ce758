/*
 * Builds the grant tables that map each command to the callers who may run it. Templates are first
 * turned into entries, with the home domain completing the remote patterns, and the finished list
 * is then copied to every command. A single pattern that fails to compile fails the whole table.
 */
#include "bridge/shell_grants.h"

namespace veltrano::bridge {

namespace {

// One entry per template, its remote pattern compiled once.
std::expected<std::vector<GrantEntry>, std::string> grant_entries(std::span<const GrantTemplate> grant,
                                                                  std::string_view home_domain) {
  std::vector<GrantEntry> entries;
  for (const GrantTemplate& t : grant) {
    GrantEntry entry{.caller = LocalCaller{}, .windows = {std::string(t.window)}, .webviews = {}, .scope = {}};
    if (t.caller == CallerOrigin::Kind::remote) {
      std::string text = std::string(t.pattern_prefix) + std::string(home_domain);
      auto pattern = RemotePattern::create(text);
      if (!pattern) return std::unexpected("grant pattern `" + text + "` does not compile: " + pattern.error());
      // Shared and const, so the copies made for each command point to one compiled pattern.
      entry.caller = RemoteCaller{std::make_shared<const RemotePattern>(std::move(*pattern))};
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

std::expected<GrantTable, std::string> build_grant_table(std::span<const std::string_view> commands,
                                                         std::span<const GrantTemplate> grant,
                                                         std::string_view home_domain) {
  auto entries = grant_entries(grant, home_domain);
  if (!entries) return std::unexpected(entries.error());
  GrantTable::Map map;
  for (std::string_view command : commands) map.emplace(command, *entries);
  return GrantTable(std::move(map), /*own_permission_catalogue=*/false);
}

// Fills one map from both command lists with a single set of entries, so the patterns are compiled
// once for the notifications and the badge together.
std::expected<GrantTable, std::string> shell_grant_table(std::string_view home_domain) {
  // The badge's command is granted exactly as the notifications' are.
  auto entries = grant_entries(notification_grant, home_domain);
  if (!entries) return std::unexpected(entries.error());
  GrantTable::Map map;
  for (std::string_view command : granted_notification_commands) map.emplace(command, *entries);
  for (std::string_view command : granted_badge_commands) map.emplace(command, *entries);
  return GrantTable(std::move(map), /*own_permission_catalogue=*/false);
}

}  // namespace veltrano::bridge
