/*
 * Feeds literal chords to parse_key_equivalent and stored titles to shown_title, comparing results
 * and exact error texts. The two functions are tested independently, and each table row stands
 * alone.
 */
#include "menu/key_equivalent.h"

#include <gtest/gtest.h>

#include "menu/titles.h"

namespace veltrano::menu {
namespace {

TEST(KeyEquivalent, ParsesModifiersIntoFlagsAndLowerCasesTheKey) {
  // Modifiers become a bit set, so their order in the chord is lost, and "Meta" sets the same flag
  // as "Command".
  EXPECT_EQ(parse_key_equivalent("Shift+Command+Z"), (KeyEquivalent{'z', shift | command}));
  EXPECT_EQ(parse_key_equivalent("Control+Command+F"), (KeyEquivalent{'f', control | command}));
  EXPECT_EQ(parse_key_equivalent("Meta+a"), (KeyEquivalent{'a', command}));
}

TEST(KeyEquivalent, RejectsUnreadableChords) {
  struct Case {
    std::string_view chord;
    std::string message;
  };
  // Modifier names are case-sensitive although the key letter is not: "command+W" fails on its
  // modifier. "F11" fails because the key must be a single character.
  const Case cases[] = {
      {"", "invalid key equivalent \"\": the key must be one letter or digit"},
      {"Command+", "invalid key equivalent \"Command+\": the key must be one letter or digit"},
      {"Command+F11", "invalid key equivalent \"Command+F11\": the key must be one letter or digit"},
      {"Command+.", "invalid key equivalent \"Command+.\": the key must be one letter or digit"},
      {"command+W", "invalid key equivalent \"command+W\": unknown modifier \"command\""},
      {"Super+W", "invalid key equivalent \"Super+W\": unknown modifier \"Super\""},
  };
  for (const auto& c : cases) {
    const auto key = parse_key_equivalent(c.chord);
    ASSERT_FALSE(key.has_value()) << c.chord;
    EXPECT_EQ(key.error(), c.message);
  }
}

TEST(Titles, StripsMnemonicsFillsTheNameAndTrims) {
  struct Case {
    std::string_view stored;
    std::string_view name;
    std::string shown;
  };
  // Markers are read from the left: in "&&&Save" the first two give a literal "&" and the third is
  // dropped before the "S". Only the ends of the finished title are trimmed, so spaces leading the
  // name survive inside "Quit   Veltrano".
  const Case cases[] = {
      {"C&lose Window", "", "Close Window"},
      {"Select &All", "", "Select All"},
      {"Fish && Chips", "", "Fish & Chips"},
      {"&&&Save", "", "&Save"},
      {"Trailing&", "", "Trailing"},
      {"About {name}", "Veltrano", "About Veltrano"},
      {"About {name}", "", "About"},
      {"Hide {name}", "", "Hide"},
      {"Quit {name}", "  Veltrano\t", "Quit   Veltrano"},
      {"About {name}", "R&D Tools", "About R&D Tools"},  // an "&" in the name is not a marker
      {"{name} and {name}", "X", "X and X"},
      {"{name}", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " / " + std::string(c.name));
    EXPECT_EQ(shown_title(c.stored, c.name), c.shown);
  }
}

}  // namespace
}  // namespace veltrano::menu
