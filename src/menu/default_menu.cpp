/*
 * Builds the menu bar by walking the layout: a slot becomes a separator, or its action is looked
 * up in the item table and made into a menu item. The first error ends the build and is returned,
 * so the caller never gets a partial bar. The product name titles the application submenu, while
 * the application name goes into the item titles.
 */
#include "menu/default_menu.h"

#include "menu/titles.h"

namespace veltrano::menu {

namespace {

std::expected<MenuItem, MenuError> make_item(const StandardItem& row, const MenuNames& names,
                                             const AboutPanelInfo& about) {
  MenuItem item{
      .action = row.action,
      .id = std::string(row.id),
      .title = shown_title(row.stored_title, names.application_name),
  };
  // Reads the item by reference when called, so the message quotes the title as shown, not as
  // stored.
  auto fail = [&](std::string why) {
    return std::unexpected(MenuError{"cannot make menu item \"" + item.title + "\": " + why});
  };
  // An empty key equivalent means the item has no shortcut and is not an error, so it skips the
  // parser.
  if (!row.key_equivalent.empty()) {
    auto key = parse_key_equivalent(row.key_equivalent);
    if (!key) return fail(key.error());
    item.key = *key;
  }
  if (row.action == Action::about) item.about = about;
  return item;
}

}  // namespace

std::expected<MenuBar, MenuError> build_menu(std::span<const SubmenuLayout> layout,
                                             std::span<const StandardItem> items,
                                             const MenuNames& names, const AboutPanelInfo& about) {
  MenuBar bar;
  for (const auto& sub : layout) {
    Submenu submenu{
        .title = sub.role == SubmenuRole::application ? names.product_name : std::string(sub.title),
        .role = sub.role,
    };
    // Order is kept: the application layout's eight slots give five items and three separators.
    for (const Slot& slot : sub.entries) {
      if (!slot) {
        submenu.entries.emplace_back(Separator{});
        continue;
      }
      // A slot holds only an action, so one row can serve several menus, as close_window does in
      // File and Window.
      const auto row = find_item(items, *slot);
      if (!row)
        return std::unexpected(MenuError{"no standard item for action " +
                                         std::string(action_id(*slot)) + " in menu \"" +
                                         submenu.title + "\""});
      auto item = make_item(*row, names, about);
      if (!item) return std::unexpected(item.error());
      submenu.entries.emplace_back(std::move(*item));
    }
    // A layout without entries, such as Help, still adds its submenu, with nothing in it.
    bar.submenus.push_back(std::move(submenu));
  }
  return bar;
}

std::expected<MenuBar, MenuError> build_default_menu(const ProductIdentity& product,
                                                     std::string_view application_name,
                                                     const BundleCredits& bundle) {
  const MenuNames names{.product_name = product.name, .application_name = std::string(application_name)};
  return build_menu(default_layout, standard_items, names, about_panel_info(product, bundle));
}

}  // namespace veltrano::menu
