// The main window's keys, zoom steps, find bar line and right-click menu.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "shell/context_menu.h"
#include "shell/window_shortcuts.h"

namespace veltrano {
namespace {

using platform::ContextAction;
using platform::ContextMenuEntry;
using platform::ContextMenuTarget;
using platform::WindowCommand;
using platform::ZoomChange;

// Covers single steps from listed levels, the two ends where a further step changes nothing, and
// reset, which gives 1.0 from either side.
TEST(ZoomAfter, StepsThroughTheLevelsAndHoldsAtTheEnds) {
  struct Case {
    double from;
    ZoomChange change;
    double to;
  };
  // A value within rounding distance of a level counts as that level: 1.2499999 zoomed in gives
  // 1.5, because going to 1.25 would look like a key press that did nothing. A value clearly
  // between two levels goes to the neighbour in the chosen direction, so 1.2 gives 1.25 or 1.1. A
  // value outside the range returns to the nearest end, as 5.0 does to 3.0 and 0.1 to 0.67.
  const Case cases[] = {
      {1.0, ZoomChange::in, 1.1},     {1.1, ZoomChange::in, 1.25},   {2.5, ZoomChange::in, 3.0},
      {3.0, ZoomChange::in, 3.0},     {1.0, ZoomChange::out, 0.9},   {0.75, ZoomChange::out, 0.67},
      {0.67, ZoomChange::out, 0.67},  {2.0, ZoomChange::reset, 1.0}, {0.67, ZoomChange::reset, 1.0},
      // A level the toolkit rounded, or one from between two steps.
      {1.2499999, ZoomChange::in, 1.5}, {1.2500001, ZoomChange::out, 1.1},
      {1.2, ZoomChange::in, 1.25},    {1.2, ZoomChange::out, 1.1},   {5.0, ZoomChange::out, 3.0},
      {0.1, ZoomChange::in, 0.67},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(zoom_after(c.from, c.change), c.to) << c.from << " " << static_cast<int>(c.change);
  }
}

// Walks the real list, so a level added later is covered without touching the table above. The
// list has to be in rising order, with no level repeated, for both directions to hold.
TEST(ZoomAfter, EveryLevelIsReachedFromTheNextInBothDirections) {
  const auto levels = zoom_levels();
  ASSERT_EQ(levels.front(), 0.67);
  ASSERT_EQ(levels.back(), 3.0);
  // Stops one short of the end because each pass looks at a level and the one after it.
  for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
    EXPECT_DOUBLE_EQ(zoom_after(levels[i], ZoomChange::in), levels[i + 1]);
    EXPECT_DOUBLE_EQ(zoom_after(levels[i + 1], ZoomChange::out), levels[i]);
  }
}

// Positions count from 1, and a total of zero gets its own wording in place of "0 of 0".
TEST(FindStatus, SaysWhereAmongTheMatchesOrThatThereAreNone) {
  EXPECT_EQ(find_status(3, 12), "3 of 12");
  EXPECT_EQ(find_status(1, 1), "1 of 1");
  EXPECT_EQ(find_status(0, 0), "No matches");
}

TEST(WindowKeys, EachChordDoesOneThing) {
  const auto controls = window_controls();
  // Collects each key name with its modifiers. emplace reports false for a pair already present,
  // so a chord bound twice fails here; command_of would hide it by returning the first match.
  std::set<std::tuple<std::string, unsigned>> chords;
  for (const auto& key : controls.keys) {
    EXPECT_TRUE(chords.emplace(std::string(key.key), key.modifiers).second) << key.key << " bound twice";
  }
  // Modifiers have to match exactly, so Ctrl+Shift+R is never taken for Ctrl+R. nullopt means that
  // the shell leaves the chord alone.
  auto command_of = [&](std::string_view key, unsigned modifiers) -> std::optional<WindowCommand> {
    for (const auto& k : controls.keys) {
      if (k.key == key && k.modifiers == modifiers) return k.command;
    }
    return std::nullopt;
  };
  using enum platform::ShortcutModifier;
  EXPECT_EQ(command_of("r", control_key), WindowCommand::reload);
  EXPECT_EQ(command_of("F5", no_modifier), WindowCommand::reload);
  EXPECT_EQ(command_of("r", control_key | shift_key), WindowCommand::reload_bypassing_cache);
  EXPECT_EQ(command_of("F5", shift_key), WindowCommand::reload_bypassing_cache);
  EXPECT_EQ(command_of("Left", alt_key), WindowCommand::back);
  EXPECT_EQ(command_of("Right", alt_key), WindowCommand::forward);
  EXPECT_EQ(command_of("plus", control_key), WindowCommand::zoom_in);
  // On keyboards where plus is typed with Shift on the equals key, pressing that key with Ctrl
  // alone arrives as equal, so both names have to zoom in.
  EXPECT_EQ(command_of("equal", control_key), WindowCommand::zoom_in);
  EXPECT_EQ(command_of("minus", control_key), WindowCommand::zoom_out);
  EXPECT_EQ(command_of("0", control_key), WindowCommand::zoom_reset);
  EXPECT_EQ(command_of("f", control_key), WindowCommand::find);
  EXPECT_EQ(command_of("g", control_key), WindowCommand::find_next);
  EXPECT_EQ(command_of("g", control_key | shift_key), WindowCommand::find_previous);
  EXPECT_EQ(command_of("p", control_key), WindowCommand::print);
  // Ctrl+H and Ctrl+M stay the page's.
  EXPECT_EQ(command_of("h", control_key), std::nullopt);
  EXPECT_EQ(command_of("m", control_key), std::nullopt);
  ASSERT_EQ(controls.buttons.size(), 2u);
  // Buttons are checked by their position in the list, so a change of order fails the test as well
  // as a change of number.
  EXPECT_EQ(controls.buttons[0].button, 8u);
  EXPECT_EQ(controls.buttons[0].command, WindowCommand::back);
  EXPECT_EQ(controls.buttons[1].button, 9u);
  EXPECT_EQ(controls.buttons[1].command, WindowCommand::forward);
}

// What WebKit offers, roughly as it does, for each kind of click.
const std::vector<ContextAction> link_offer{ContextAction::open_link, ContextAction::other,
                                            ContextAction::other, ContextAction::copy_link_address};
// The position of each action matters, since the expected menus refer to it: copy_image is at 2
// here, hence kept(ContextAction::copy_image, 2) in the table below.
const std::vector<ContextAction> image_offer{ContextAction::other, ContextAction::save_image, ContextAction::copy_image,
                                             ContextAction::other};
// Counted from 0, cut, copy and paste stand at 6, 7 and 8 and select_all at 11. The actions marked
// other at 9, 13 and 14 must be gone from the result.
const std::vector<ContextAction> editable_offer{
    ContextAction::spelling_guess, ContextAction::spelling_guess, ContextAction::separator,
    ContextAction::ignore_spelling, ContextAction::learn_spelling, ContextAction::separator,
    ContextAction::cut,            ContextAction::copy,           ContextAction::paste,
    ContextAction::other,          ContextAction::separator,      ContextAction::select_all,
    ContextAction::separator,      ContextAction::other,          ContextAction::other};
// reload stands at 3 because an unknown action comes before it; that index is the place in this
// list and not in the finished menu.
const std::vector<ContextAction> page_offer{ContextAction::back, ContextAction::forward, ContextAction::other,
                                            ContextAction::reload, ContextAction::separator, ContextAction::other};

// An entry that reuses an item from the offer, found again by its index. Its label is empty
// because the offered item is the one shown.
ContextMenuEntry kept(ContextAction action, std::size_t at) { return {action, at, ""}; }
// An entry the shell adds itself: it has no index into the offer, so it needs a label of its own.
ContextMenuEntry own(ContextAction action, std::string_view label) { return {action, std::nullopt, std::string(label)}; }
// Separators carry neither index nor label, so those in a result are placed afresh and do not
// point back at an offered one.
const ContextMenuEntry separator{ContextAction::separator, std::nullopt, ""};

TEST(SingleAppContextMenu, KeepsWhatFitsOneWindowAndAddsTheShellsOwn) {
  struct Case {
    const char* what;
    ContextMenuTarget target;
    std::vector<ContextAction> offered;
    std::vector<ContextMenuEntry> menu;
  };
  // A link on a subdomain such as app.veltrano.com counts as home and keeps open_link, while a
  // foreign or mail link gets the shell's browser entry instead. Copying a link address and saving
  // an image are the shell's own entries even where the offer contains them. Undo and redo are
  // added ahead of the clipboard group although nothing like them was offered. Separators stand
  // only between groups that have entries, so an offer of nothing usable gives an empty menu and
  // no lone line.
  const Case cases[] = {
      {"home link", {.link = "https://app.veltrano.com/next"}, link_offer,
       {kept(ContextAction::open_link, 0), own(ContextAction::copy_link_address, copy_link_address_label)}},
      {"foreign link", {.link = "https://example.org/"}, link_offer,
       {own(ContextAction::open_link_in_browser, open_link_in_browser_label),
        own(ContextAction::copy_link_address, copy_link_address_label)}},
      {"mail link", {.link = "mailto:someone@example.org"}, link_offer,
       {own(ContextAction::open_link_in_browser, open_link_in_browser_label),
        own(ContextAction::copy_link_address, copy_link_address_label)}},
      {"image", {.image = "https://veltrano.com/a.png"}, image_offer,
       {kept(ContextAction::copy_image, 2), own(ContextAction::save_image, save_image_label)}},
      {"linked image", {.link = "https://veltrano.com/", .image = "https://veltrano.com/a.png"},
       {ContextAction::open_link, ContextAction::copy_link_address, ContextAction::copy_image},
       {kept(ContextAction::open_link, 0), own(ContextAction::copy_link_address, copy_link_address_label), separator,
        kept(ContextAction::copy_image, 2), own(ContextAction::save_image, save_image_label)}},
      {"editable", {.editable = true}, editable_offer,
       {kept(ContextAction::spelling_guess, 0), kept(ContextAction::spelling_guess, 1), separator,
        kept(ContextAction::ignore_spelling, 3), kept(ContextAction::learn_spelling, 4), separator,
        own(ContextAction::undo, undo_label), own(ContextAction::redo, redo_label), separator,
        kept(ContextAction::cut, 6), kept(ContextAction::copy, 7), kept(ContextAction::paste, 8),
        own(ContextAction::paste_as_plain_text, paste_as_plain_text_label), separator,
        kept(ContextAction::select_all, 11)}},
      {"selection", {.selection = true}, {ContextAction::copy, ContextAction::other},
       {kept(ContextAction::copy, 0)}},
      {"page", {}, page_offer,
       {kept(ContextAction::back, 0), kept(ContextAction::forward, 1), kept(ContextAction::reload, 3)}},
      {"page with nothing offered", {}, {ContextAction::other, ContextAction::separator}, {}},
  };
  // Entries are compared in order, so a right entry in the wrong place fails too.
  for (const auto& c : cases) EXPECT_EQ(single_app_context_menu(c.target, c.offered), c.menu) << c.what;
}

// Complements the table above with offers that hold nothing recognisable, for a link, an image, an
// editable field and the bare page.
TEST(SingleAppContextMenu, NeverKeepsWhatItCannotName) {
  const std::vector<ContextAction> only_unknown(6, ContextAction::other);
  for (const ContextMenuTarget& target : {ContextMenuTarget{.link = "https://veltrano.com/"},
                                          ContextMenuTarget{.image = "https://veltrano.com/a.png"},
                                          ContextMenuTarget{.editable = true}, ContextMenuTarget{}}) {
    for (const auto& entry : single_app_context_menu(target, only_unknown)) {
      // The shell's own entries may still appear, and they have no index. An index here would mean
      // that an item nobody could identify had been let through.
      EXPECT_FALSE(entry.offered.has_value()) << static_cast<int>(entry.action);
    }
  }
}

}  // namespace
}  // namespace veltrano
