/*
 * Builds the menu bar and compares it with literal expectations, from the whole default bar down
 * to the error text of a bar that cannot be made. The table test flattens entries to strings
 * through describe, so a whole submenu compares as one vector; other tests gather the real items
 * through all_items and look at their actions and about records. A built bar is asserted to hold a
 * value before it is dereferenced, because the tests go on to read it. They share no state and can
 * run in any order.
 */
#include "menu/default_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrano::menu {
namespace {

// One entry as text: "-" for a separator, else "title|key equivalent".
std::string describe(const MenuEntry& entry) {
  if (std::holds_alternative<Separator>(entry)) return "-";
  const auto& item = std::get<MenuItem>(entry);
  std::string chord;
  if (item.key) {
    // The order of these tests fixes the order in the text, however the flags were combined: shift
    // with command and "z" gives "shift+cmd+z".
    if (item.key->modifiers & control) chord += "ctrl+";
    if (item.key->modifiers & option) chord += "opt+";
    if (item.key->modifiers & shift) chord += "shift+";
    if (item.key->modifiers & command) chord += "cmd+";
    chord += item.key->key;
  }
  // The bar is written even without a key, so "Zoom|" in the table asserts that the item has no
  // key equivalent.
  return item.title + "|" + chord;
}

struct ExpectedSubmenu {
  std::string title;
  SubmenuRole role;
  std::vector<std::string> entries;
};

ProductIdentity veltrano_package() {
  return {.name = "Veltrano", .version = "1.0.0"};
}

TEST(DefaultMenu, MatchesTheTableInOrderWithTitlesAndKeys) {
  const std::vector<ExpectedSubmenu> expected{
      {"Veltrano",
       SubmenuRole::application,
       {"About Veltrano|", "-", "Services|", "-", "Hide Veltrano|cmd+h", "Hide Others|opt+cmd+h", "-",
        "Quit Veltrano|cmd+q"}},
      {"File", SubmenuRole::plain, {"Close Window|cmd+w"}},
      {"Edit",
       SubmenuRole::plain,
       {"Undo|cmd+z", "Redo|shift+cmd+z", "-", "Cut|cmd+x", "Copy|cmd+c", "Paste|cmd+v", "Select All|cmd+a"}},
      {"View", SubmenuRole::plain, {"Toggle Full Screen|ctrl+cmd+f"}},
      {"Window", SubmenuRole::window_menu, {"Minimize|cmd+m", "Zoom|", "-", "Close Window|cmd+w"}},
      {"Help", SubmenuRole::help_menu, {}},
  };

  const auto bar = build_default_menu(veltrano_package(), "Veltrano");
  ASSERT_TRUE(bar.has_value()) << bar.error().message;
  // Fatal on a mismatch, since the loop below indexes both lists with the same counter.
  ASSERT_EQ(bar->submenus.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& sub = bar->submenus[i];
    SCOPED_TRACE(expected[i].title);
    EXPECT_EQ(sub.title, expected[i].title);
    EXPECT_EQ(sub.role, expected[i].role);
    EXPECT_TRUE(sub.enabled);
    std::vector<std::string> entries;
    for (const auto& e : sub.entries) entries.push_back(describe(e));
    EXPECT_EQ(entries, expected[i].entries);
  }
}

// The pointers refer into the bar passed in, so it must outlive the result and keep its entries
// unchanged. Separators are skipped; the order is that of the menus.
std::vector<const MenuItem*> all_items(const MenuBar& bar) {
  std::vector<const MenuItem*> items;
  for (const auto& sub : bar.submenus)
    for (const auto& e : sub.entries)
      if (const auto* item = std::get_if<MenuItem>(&e)) items.push_back(item);
  return items;
}

TEST(DefaultMenu, HasNoShowAllAndEveryItemEnabled) {
  const auto bar = build_default_menu(veltrano_package(), "Veltrano");
  ASSERT_TRUE(bar.has_value());
  for (const auto* item : all_items(*bar)) {
    EXPECT_NE(item->action, Action::show_all);
    EXPECT_NE(item->action, Action::bring_all_to_front);
    EXPECT_TRUE(item->enabled) << item->title;
  }
}

TEST(DefaultMenu, OnlyAboutCarriesTheAboutRecordWithNameAndVersion) {
  const auto bar = build_default_menu(veltrano_package(), "Veltrano");
  ASSERT_TRUE(bar.has_value());
  AboutPanelInfo expected;
  expected.name = "Veltrano";
  expected.version = "1.0.0";
  for (const auto* item : all_items(*bar)) {
    // An empty optional never equals a value, so the equality check also proves that the record is
    // present.
    if (item->action == Action::about)
      EXPECT_EQ(item->about, expected);
    else
      EXPECT_FALSE(item->about.has_value()) << item->title;
  }
}

TEST(DefaultMenu, ShippedPackageInfoGivesNameAndVersionOnly) {
  const auto about = about_panel_info(veltrano_package());
  EXPECT_EQ(about.name, "Veltrano");
  EXPECT_EQ(about.version, "1.0.0");
  EXPECT_FALSE(about.authors.has_value());  // the package authors are not the bundle publisher
  EXPECT_FALSE(about.copyright.has_value());
}

TEST(DefaultMenu, BundlePublisherAndCopyrightReachTheAboutRecord) {
  const auto about = about_panel_info(veltrano_package(), {.publisher = "Acme", .copyright = "(c) Acme"});
  // The single publisher string arrives as a list of one author.
  EXPECT_EQ(about.authors, std::vector<std::string>{"Acme"});
  EXPECT_EQ(about.copyright, "(c) Acme");
}

TEST(DefaultMenu, WithoutARunningNameTheNamedItemsAreTrimmed) {
  const auto bar = build_default_menu(veltrano_package(), "");
  ASSERT_TRUE(bar.has_value());
  const auto& app = bar->submenus.front();
  EXPECT_EQ(app.title, "Veltrano");  // the submenu keeps the product name
  // The positions follow the table in the first test: 0 is About, 4 is Hide and 7 is Quit, with
  // separators counted. Moving an entry there means changing them here, and std::get throws if one
  // lands on a separator.
  EXPECT_EQ(std::get<MenuItem>(app.entries[0]).title, "About");
  EXPECT_EQ(std::get<MenuItem>(app.entries[4]).title, "Hide");
  EXPECT_EQ(std::get<MenuItem>(app.entries[7]).title, "Quit");
}

// ---- Failures while making the menu ----

TEST(BuildMenu, FailsWithTheFirstItemThatCannotBeMade) {
  // Static storage lets the constexpr layout refer to this array; the address of a local with
  // automatic storage is not a constant expression.
  static constexpr Slot entries[] = {Action::copy, Action::cut, Action::paste};
  constexpr SubmenuLayout layout[] = {{"Edit", SubmenuRole::plain, entries}};
  const MenuNames names{"Veltrano", "Veltrano"};
  struct Case {
    std::vector<StandardItem> items;
    std::string message;
  };
  // Both cases lack an item for paste, the last slot. In the first, cut comes earlier and its
  // chord is bad, so the error names "Cut"; in the second, copy and cut succeed and the missing
  // paste is reported.
  const Case cases[] = {
      {{{Action::copy, "copy", "Copy", "Command+C"}, {Action::cut, "cut", "Cut", "Command+Hyper+X"}},
       "cannot make menu item \"Cut\": invalid key equivalent \"Command+Hyper+X\": unknown modifier \"Hyper\""},
      {{{Action::copy, "copy", "Copy", "Command+C"}, {Action::cut, "cut", "Cut", "Command+X"}},
       "no standard item for action paste in menu \"Edit\""},
  };
  for (const auto& c : cases) {
    const auto bar = build_menu(layout, c.items, names, {});
    ASSERT_FALSE(bar.has_value());
    EXPECT_EQ(bar.error().message, c.message);
  }
}

}  // namespace
}  // namespace veltrano::menu
