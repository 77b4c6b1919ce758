#pragma once
// The launcher badge's one command, "plugin:launcher|set_badge_count": the
// page's navigator.setAppBadge and clearAppBadge end here.
#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace veltrano::notifications {

inline constexpr std::string_view launcher_plugin_name = "launcher";
inline constexpr std::string_view set_badge_count_command = "set_badge_count";
inline constexpr std::string_view set_badge_count_full_name = "plugin:launcher|set_badge_count";

// The largest count a page can give: JavaScript's largest exact integer.
inline constexpr std::uint64_t max_badge_count = (std::uint64_t{1} << 53) - 1;

inline constexpr std::string_view badge_count_error =
    "invalid args `count` for command `set_badge_count`: a whole number from 0 to 9007199254740991, or null, "
    "is expected";

// What the badge shows: a number, or (none) a mark without one. A count of
// 0 takes the badge away.
using BadgeCount = std::optional<std::uint64_t>;
using ShowBadge = std::function<void(BadgeCount)>;

// Reads {"count": N} or {"count": null}.
std::expected<BadgeCount, std::string> decode_badge_count(const nlohmann::json& arguments);

// The command: reads the count and hands it to `show`; answers null.
std::expected<nlohmann::json, std::string> set_badge_count(const ShowBadge& show, const nlohmann::json& arguments);

}  // namespace veltrano::notifications
