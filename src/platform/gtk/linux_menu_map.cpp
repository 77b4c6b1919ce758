/*
 * Turns menu items into Linux roles and GTK accelerators by looking their action up in
 * linux_items. check_linux_menu() runs the same lookup over a whole bar, so a chord that cannot be
 * mapped shows up before a menu is built from it.
 */
#include "platform/gtk/linux_menu_map.h"

namespace veltrano::platform::gtk {

LinuxItem linux_item(MenuAction action) {
  for (const auto& row : linux_items)
    if (row.action == action) return row;
  return LinuxItem{action, LinuxRole::not_applicable};
}

std::optional<std::string> derived_accelerator(const KeyEquivalent& key) {
  // Refused before anything is built, whatever other modifiers are set. Command and Option with
  // 'h' give "<Control><Alt>h".
  if (key.modifiers & control) return std::nullopt;
  std::string accel;
  if (key.modifiers & command) accel += "<Control>";
  if (key.modifiers & option) accel += "<Alt>";
  if (key.modifiers & shift) accel += "<Shift>";
  accel += key.key;
  return accel;
}

std::expected<std::optional<std::string>, std::string> linux_accelerator(const MenuItem& item) {
  const LinuxItem row = linux_item(item.action);
  // The row decides before the item's key is looked at, so an own accelerator such as F11 holds
  // even where the chord could not be derived.
  switch (row.key) {
    case LinuxKey::page:
      return std::nullopt;
    case LinuxKey::own:
      return std::string(row.accelerator);
    case LinuxKey::derived:
      break;
  }
  if (!item.key) return std::nullopt;
  if (auto accel = derived_accelerator(*item.key)) return accel;
  return std::unexpected("cannot make menu item \"" + item.title + "\": its key equivalent has no Linux accelerator");
}

std::expected<void, std::string> check_linux_menu(const MenuBar& bar) {
  for (const auto& submenu : bar.submenus) {
    for (const auto& entry : submenu.entries) {
      const auto* item = std::get_if<MenuItem>(&entry);
      // Items left out on Linux are skipped first, so their chords cannot fail the check.
      if (!item || linux_item(item->action).role == LinuxRole::not_applicable) continue;
      if (auto accel = linux_accelerator(*item); !accel) return std::unexpected(accel.error());
    }
  }
  return {};
}

}  // namespace veltrano::platform::gtk
