#include "notifications/badge_commands.h"

namespace veltrano::notifications {

std::expected<BadgeCount, std::string> decode_badge_count(const nlohmann::json& arguments) {
  if (!arguments.is_object() || !arguments.contains("count")) return std::unexpected(std::string(badge_count_error));
  const nlohmann::json& count = arguments["count"];
  if (count.is_null()) return BadgeCount{};
  // The page's script has already made the count whole; anything else did
  // not come from it.
  if (!count.is_number_unsigned() || count.get<std::uint64_t>() > max_badge_count) {
    return std::unexpected(std::string(badge_count_error));
  }
  return BadgeCount{count.get<std::uint64_t>()};
}

std::expected<nlohmann::json, std::string> set_badge_count(const ShowBadge& show, const nlohmann::json& arguments) {
  auto count = decode_badge_count(arguments);
  if (!count) return std::unexpected(std::move(count.error()));
  if (show) show(*count);
  return nlohmann::json(nullptr);
}

}  // namespace veltrano::notifications
