// What each standard item does on Linux and which key it takes: the GTK
// layer's table read against the menu data (no display needed).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "menu/default_menu.h"
#include "menu/key_equivalent.h"
#include "platform/gtk/linux_menu_map.h"

namespace veltrano::platform::gtk {
namespace {

// Each table row drives a search through the built menu, and the item found is checked by two
// separate lookups: linux_item from the action alone, linux_accelerator from the whole item.
TEST(LinuxMenuMap, EveryDefaultItemHasItsRoleEditingCommandAndAccelerator) {
  const auto bar = menu::build_default_menu({.name = "Veltrano", .version = "1.0.0"}, "Veltrano");
  ASSERT_TRUE(bar.has_value()) << bar.error().message;
  // An empty editing string goes with the roles that are not editing commands. A null accelerator
  // means the item takes no key on Linux, which is a valid outcome and not an error.
  struct Case {
    MenuAction action;
    LinuxRole role;
    std::string_view editing;
    std::optional<std::string> accelerator;
  };
  const Case cases[] = {
      {MenuAction::about, LinuxRole::about_dialog, "", std::nullopt},
      {MenuAction::services, LinuxRole::not_applicable, "", std::nullopt},
      // The page keeps Ctrl+H and Ctrl+M.
      {MenuAction::hide, LinuxRole::minimize_window, "", std::nullopt},
      {MenuAction::hide_others, LinuxRole::not_applicable, "", "<Control><Alt>h"},
      {MenuAction::quit, LinuxRole::quit, "", "<Control>q"},
      {MenuAction::close_window, LinuxRole::close_window, "", "<Control>w"},
      {MenuAction::undo, LinuxRole::editing_command, "Undo", "<Control>z"},
      {MenuAction::redo, LinuxRole::editing_command, "Redo", "<Control><Shift>z"},
      {MenuAction::cut, LinuxRole::editing_command, "Cut", "<Control>x"},
      {MenuAction::copy, LinuxRole::editing_command, "Copy", "<Control>c"},
      {MenuAction::paste, LinuxRole::editing_command, "Paste", "<Control>v"},
      {MenuAction::select_all, LinuxRole::editing_command, "SelectAll", "<Control>a"},
      {MenuAction::toggle_fullscreen, LinuxRole::toggle_fullscreen, "", "F11"},
      {MenuAction::minimize, LinuxRole::minimize_window, "", std::nullopt},
      {MenuAction::zoom, LinuxRole::toggle_maximize, "", std::nullopt},
  };
  for (const auto& c : cases) {
    // Without this flag, a row whose action is absent from the menu would pass, since none of the
    // checks inside the loops would run.
    bool seen = false;
    for (const auto& submenu : bar->submenus) {
      for (const auto& entry : submenu.entries) {
        // An entry can hold something other than a MenuItem; get_if then gives null and the entry
        // is skipped.
        const auto* item = std::get_if<MenuItem>(&entry);
        if (!item || item->action != c.action) continue;
        SCOPED_TRACE(item->title);
        seen = true;
        const LinuxItem row = linux_item(item->action);
        EXPECT_EQ(row.role, c.role);
        EXPECT_EQ(row.editing_command, c.editing);
        // The result has two layers: the outer one fails with an error, the inner one is empty
        // when there is no key. For minimize the outer check passes and the inner value equals
        // nullopt.
        const auto accel = linux_accelerator(*item);
        ASSERT_TRUE(accel.has_value()) << accel.error();
        EXPECT_EQ(*accel, c.accelerator);
      }
    }
    EXPECT_TRUE(seen) << static_cast<int>(c.action);
  }
  EXPECT_TRUE(check_linux_menu(*bar).has_value());
}

// Parsing and translation are separate steps: "Ctrl+F" must parse, and only derived_accelerator
// turns it down, by returning nullopt.
TEST(LinuxMenuMap, KeyEquivalentsBecomeGtkAccelerators) {
  struct Case {
    std::string_view chord;
    std::optional<std::string> accelerator;
  };
  // The output order is fixed whatever the input order, Control, Alt, Shift, then the key in lower
  // case: "Command+Option+Shift+K" gives "<Control><Alt><Shift>k".
  const Case cases[] = {
      {"Command+W", "<Control>w"},
      {"Command+Shift+Z", "<Control><Shift>z"},
      {"Shift+Command+Z", "<Control><Shift>z"},  // modifier order does not matter
      {"Option+Command+H", "<Control><Alt>h"},
      {"Alt+Command+H", "<Control><Alt>h"},
      {"Meta+Q", "<Control>q"},                   // Meta counts as Command
      {"Command+Option+Shift+K", "<Control><Alt><Shift>k"},
      {"Command+1", "<Control>1"},
      {"Z", "z"},
      {"Control+Command+F", std::nullopt},        // the macOS Control key has no Linux reading
      {"Ctrl+F", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.chord));
    const auto key = menu::parse_key_equivalent(c.chord);
    ASSERT_TRUE(key.has_value()) << key.error();
    EXPECT_EQ(derived_accelerator(*key), c.accelerator);
  }
}

TEST(LinuxMenuMap, RefusesAMenuWithAChordThatHasNoLinuxReading) {
  // Static because the constexpr layout below refers to this array, and only an object with static
  // storage has an address usable in a constant expression.
  static constexpr menu::Slot entries[] = {MenuAction::copy};
  constexpr menu::SubmenuLayout layout[] = {{"Edit", SubmenuRole::plain, entries}};
  const std::vector<menu::StandardItem> items{{MenuAction::copy, "copy", "Copy", "Control+C"}};
  const auto bar = menu::build_menu(layout, items, {"Veltrano", "Veltrano"}, {});
  // Building must succeed with "Control+C", so that the refusal below comes from the Linux check
  // alone.
  ASSERT_TRUE(bar.has_value()) << bar.error().message;
  const auto checked = check_linux_menu(*bar);
  ASSERT_FALSE(checked.has_value());
  // The message names the item by its title "Copy", not its id "copy".
  EXPECT_EQ(checked.error(), "cannot make menu item \"Copy\": its key equivalent has no Linux accelerator");
}

}  // namespace
}  // namespace veltrano::platform::gtk
