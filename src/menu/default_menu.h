#pragma once
// The default menu bar: six submenus of standard items, laid out as data
// and built once at start-up for the running application's name.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/menu_model.h"
#include "menu/about.h"
#include "menu/key_equivalent.h"
#include "menu/standard_items.h"

namespace veltrano::menu {

using platform::SubmenuRole;

// An entry of a layout: a standard item, or a separator (no value).
using Slot = std::optional<Action>;
inline constexpr Slot separator = std::nullopt;

struct SubmenuLayout {
  std::string_view title;  // ignored for the application menu
  SubmenuRole role;
  std::span<const Slot> entries;
};

namespace layout {
// clang-format off
inline constexpr Slot application[] = {Action::about, separator, Action::services, separator,
                                       Action::hide, Action::hide_others, separator, Action::quit};
inline constexpr Slot file[]        = {Action::close_window};
inline constexpr Slot edit[]        = {Action::undo, Action::redo, separator,
                                       Action::cut, Action::copy, Action::paste, Action::select_all};
inline constexpr Slot view[]        = {Action::toggle_fullscreen};
inline constexpr Slot window[]      = {Action::minimize, Action::zoom, separator, Action::close_window};
inline constexpr std::span<const Slot> help{};
// clang-format on
}  // namespace layout

inline constexpr SubmenuLayout default_layout[] = {
    {"", SubmenuRole::application, layout::application},
    {"File", SubmenuRole::plain, layout::file},
    {"Edit", SubmenuRole::plain, layout::edit},
    {"View", SubmenuRole::plain, layout::view},
    {"Window", SubmenuRole::window_menu, layout::window},
    {"Help", SubmenuRole::help_menu, layout::help},
};

// ---- The built menu: the platform's model ----
using platform::MenuBar;
using platform::MenuEntry;
using platform::MenuItem;
using platform::Separator;
using platform::Submenu;

struct MenuError {
  std::string message;
};

struct MenuNames {
  std::string product_name;      // the application menu's title
  std::string application_name;  // the running application's name; "" when the system reports none
};

// Builds a menu bar from a layout and a table of standard items. Fails with
// the first entry that cannot be made: an action missing from `items` or an
// unreadable key equivalent.
std::expected<MenuBar, MenuError> build_menu(std::span<const SubmenuLayout> layout,
                                             std::span<const StandardItem> items,
                                             const MenuNames& names, const AboutPanelInfo& about);

// The default menu bar for this product. `application_name` is the name the
// platform reports for the running application (on GTK, the application
// name); a failure ends start-up with its message.
std::expected<MenuBar, MenuError> build_default_menu(const ProductIdentity& product,
                                                     std::string_view application_name,
                                                     const BundleCredits& bundle = {});

}  // namespace veltrano::menu
