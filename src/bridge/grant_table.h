#pragma once
// Grants: which callers, in which windows and web views, may call which
// command. A table from the full command name to its entries; there are no
// deny entries.
#include <cstddef>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bridge/caller_origin.h"
#include "bridge/remote_pattern.h"

namespace veltrano::bridge {

// "Command {} not allowed by ACL", the full command name in the braces.
std::string not_allowed_text(std::string_view command);

inline constexpr std::string_view plugin_prefix = "plugin:";

struct LocalCaller {};

// Remote pages whose address matches the pattern. The compiled pattern is
// shared by every entry built from the same text.
struct RemoteCaller {
  std::shared_ptr<const RemotePattern> pattern;
};

struct GrantEntry {
  std::variant<LocalCaller, RemoteCaller> caller;
  std::vector<std::string> windows;   // label patterns (shell-style wildcards)
  std::vector<std::string> webviews;  // label patterns
  std::optional<std::size_t> scope;   // index into scope data; none in this shell

  // Whether this entry's caller kind admits `origin`.
  bool admits(const CallerOrigin& origin) const;
  // Whether a window or web-view pattern matches its label.
  bool applies_to(std::string_view window_label, std::string_view webview_label) const;
};

// The entries an authorised call was granted by: pointers into the table,
// which never changes while the shell runs.
using GrantedEntries = std::vector<const GrantEntry*>;

class GrantTable {
 public:
  using Map = std::map<std::string, std::vector<GrantEntry>, std::less<>>;

  GrantTable() = default;
  // `own_permission_catalogue`: whether the shell defines commands of its
  // own with permissions; when it does not, its own (unprefixed) commands
  // are not checked for local callers.
  explicit GrantTable(Map grants, bool own_permission_catalogue = false)
      : grants_(std::move(grants)), own_permission_catalogue_(own_permission_catalogue) {}

  // The entries of `command` that admit `origin` and apply to the labels,
  // in table order; nothing when there are none.
  std::optional<GrantedEntries> resolve(std::string_view command, std::string_view window_label,
                                        std::string_view webview_label, const CallerOrigin& origin) const;

  // Whether a call may go ahead: the channel fetch command always may; an
  // unprefixed command from local content may when there is no own
  // permission catalogue; anything else needs a grant. A refusal carries
  // the text the page receives.
  std::expected<GrantedEntries, std::string> authorise(std::string_view command, const CallerOrigin& origin,
                                                       std::string_view window_label,
                                                       std::string_view webview_label) const;

  const Map& grants() const { return grants_; }
  bool has_own_permission_catalogue() const { return own_permission_catalogue_; }

 private:
  Map grants_;
  bool own_permission_catalogue_ = false;
};

}  // namespace veltrano::bridge
