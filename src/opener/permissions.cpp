/*
 * Looks up permissions by exact identifier and turns their address patterns into scope entries; a
 * set's scope joins those of its permissions in order.
 */
#include "opener/permissions.h"

namespace veltrano::opener {

std::optional<Permission> find_permission(std::string_view identifier) {
  for (const auto& permission : permissions)
    if (permission.identifier == identifier) return permission;
  return std::nullopt;
}

Scope scope_of(const Permission& permission) {
  Scope scope;
  for (std::string_view pattern : permission.allow_addresses)
    scope.allow.push_back({ScopeEntry::Target::address, std::string(pattern), std::nullopt});
  return scope;
}

Scope scope_of(const PermissionSet& set) {
  Scope scope;
  for (std::string_view id : set.permissions) {
    const auto permission = find_permission(id);
    // An identifier missing from the table adds nothing; for the "default" set, only
    // "allow-default-urls" brings entries, four in all.
    if (!permission) continue;
    Scope part = scope_of(*permission);
    scope.allow.insert(scope.allow.end(), part.allow.begin(), part.allow.end());
    scope.deny.insert(scope.deny.end(), part.deny.begin(), part.deny.end());
  }
  return scope;
}

}  // namespace veltrano::opener
