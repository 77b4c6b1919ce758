#pragma once
// The grants compiled into this shell: the sixteen notification commands,
// for the main window, to local content and to https pages on the home
// domain and its sub-domains, and the launcher badge's command to the same
// callers. Nothing else is granted to any page.
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "bridge/grant_table.h"

namespace veltrano::bridge {

// One entry of the grant every granted command gets. A remote entry's
// pattern is `pattern_prefix` followed by the home domain.
struct GrantTemplate {
  CallerOrigin::Kind caller;
  std::string_view pattern_prefix;
  std::string_view window;
};

// clang-format off
inline constexpr GrantTemplate notification_grant[] = {
  // caller                      pattern (+ home domain)   window
  {CallerOrigin::Kind::local,    "",                       "main"},
  {CallerOrigin::Kind::remote,   "https://",               "main"},
  {CallerOrigin::Kind::remote,   "https://*.",             "main"},
};

inline constexpr std::string_view granted_notification_commands[] = {
  "plugin:notification|batch",
  "plugin:notification|cancel",
  "plugin:notification|check_permissions",
  "plugin:notification|create_channel",
  "plugin:notification|delete_channel",
  "plugin:notification|get_active",
  "plugin:notification|get_pending",
  "plugin:notification|is_permission_granted",
  "plugin:notification|list_channels",
  "plugin:notification|notify",
  "plugin:notification|permission_state",
  "plugin:notification|register_action_types",
  "plugin:notification|register_listener",
  "plugin:notification|remove_active",
  "plugin:notification|request_permission",
  "plugin:notification|show",
};

// Granted as the notification commands are.
inline constexpr std::string_view granted_badge_commands[] = {
  "plugin:launcher|set_badge_count",
};
// clang-format on

// Every command in `commands` gets the entries of `grant`. Each pattern text
// is compiled once; a text that does not compile is the error.
std::expected<GrantTable, std::string> build_grant_table(std::span<const std::string_view> commands,
                                                         std::span<const GrantTemplate> grant,
                                                         std::string_view home_domain);

// The shell's table for `home_domain`.
std::expected<GrantTable, std::string> shell_grant_table(std::string_view home_domain);

}  // namespace veltrano::bridge
