#pragma once
// The opener's permission manifest: one allow and one deny permission per
// command, the address scope of "allow-default-urls", and the default set.
// It is part of the compiled-in grant data; nothing in this shell grants
// any of it to a window or an origin.
#include <optional>
#include <span>
#include <string_view>

#include "opener/scope.h"

namespace veltrano::opener {

inline constexpr std::string_view command_group = "opener";

struct Permission {
  std::string_view identifier;
  std::span<const std::string_view> allow_commands;
  std::span<const std::string_view> deny_commands;
  std::span<const std::string_view> allow_addresses;  // address patterns, default handler only
};

struct PermissionSet {
  std::string_view identifier;
  std::span<const std::string_view> permissions;
};

namespace manifest {
inline constexpr std::string_view open_url[] = {"open_url"};
inline constexpr std::string_view open_path[] = {"open_path"};
inline constexpr std::string_view reveal_item_in_dir[] = {"reveal_item_in_dir"};
inline constexpr std::string_view default_urls[] = {"mailto:*", "tel:*", "http://*", "https://*"};
inline constexpr std::string_view default_set[] = {"allow-open-url", "allow-reveal-item-in-dir",
                                                   "allow-default-urls"};
}  // namespace manifest

// clang-format off
inline constexpr Permission permissions[] = {
  // identifier                    allows                          denies                          address scope
  {"allow-open-url",               manifest::open_url,             {},                             {}},
  {"deny-open-url",                {},                             manifest::open_url,             {}},
  {"allow-open-path",              manifest::open_path,            {},                             {}},
  {"deny-open-path",               {},                             manifest::open_path,            {}},
  {"allow-reveal-item-in-dir",     manifest::reveal_item_in_dir,   {},                             {}},
  {"deny-reveal-item-in-dir",      {},                             manifest::reveal_item_in_dir,   {}},
  {"allow-default-urls",           {},                             {},                             manifest::default_urls},
};
// clang-format on

inline constexpr PermissionSet permission_sets[] = {
    {"default", manifest::default_set},
};

std::optional<Permission> find_permission(std::string_view identifier);

// The scope entries a permission brings (address allow entries with no
// application rule).
Scope scope_of(const Permission& permission);

// The scope of every permission of a set, in the set's order.
Scope scope_of(const PermissionSet& set);

}  // namespace veltrano::opener
