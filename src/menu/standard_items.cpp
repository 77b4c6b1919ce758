/*
 * Finds a menu item by its action with a linear scan that returns a copy of the first matching
 * row.
 */
#include "menu/standard_items.h"

namespace veltrano::menu {

std::string_view action_id(Action action) {
  const auto item = find_item(standard_items, action);
  // The copied row dies here, but its id views a string literal, so the result stays valid.
  return item ? item->id : std::string_view{};
}

std::optional<StandardItem> find_item(std::span<const StandardItem> items, Action action) {
  for (const auto& item : items)
    if (item.action == action) return item;
  return std::nullopt;
}

}  // namespace veltrano::menu
