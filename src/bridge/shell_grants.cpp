#include "bridge/shell_grants.h"

namespace veltrano::bridge {

std::expected<GrantTable, std::string> build_grant_table(std::span<const std::string_view> commands,
                                                         std::span<const GrantTemplate> grant,
                                                         std::string_view home_domain) {
  std::vector<GrantEntry> entries;
  for (const GrantTemplate& t : grant) {
    GrantEntry entry{.caller = LocalCaller{}, .windows = {std::string(t.window)}, .webviews = {}, .scope = {}};
    if (t.caller == CallerOrigin::Kind::remote) {
      std::string text = std::string(t.pattern_prefix) + std::string(home_domain);
      auto pattern = RemotePattern::create(text);
      if (!pattern) return std::unexpected("grant pattern `" + text + "` does not compile: " + pattern.error());
      entry.caller = RemoteCaller{std::make_shared<const RemotePattern>(std::move(*pattern))};
    }
    entries.push_back(std::move(entry));
  }
  GrantTable::Map map;
  for (std::string_view command : commands) map.emplace(command, entries);
  return GrantTable(std::move(map), /*own_permission_catalogue=*/false);
}

std::expected<GrantTable, std::string> shell_grant_table(std::string_view home_domain) {
  auto notifications = build_grant_table(granted_notification_commands, notification_grant, home_domain);
  if (!notifications) return notifications;
  auto badge = build_grant_table(granted_badge_commands, notification_grant, home_domain);
  if (!badge) return badge;
  GrantTable::Map map = notifications->grants();
  map.insert(badge->grants().begin(), badge->grants().end());
  return GrantTable(std::move(map), /*own_permission_catalogue=*/false);
}

}  // namespace veltrano::bridge
