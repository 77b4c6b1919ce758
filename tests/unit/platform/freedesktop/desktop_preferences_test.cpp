// The colour scheme and spelling languages as a freedesktop desktop states them.
#include "platform/freedesktop/desktop_preferences.h"

#include <gtest/gtest.h>

namespace veltrano::platform::freedesktop {
namespace {

TEST(ColorScheme, PortalValues) {
  struct Case {
    std::uint32_t value;
    ColorScheme scheme;
    bool dark;
  };
  const Case cases[] = {
      {0, ColorScheme::no_preference, false}, {1, ColorScheme::prefer_dark, true},
      {2, ColorScheme::prefer_light, false},  {3, ColorScheme::no_preference, false},
      {0xffffffff, ColorScheme::no_preference, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(color_scheme(c.value), c.scheme) << c.value;
    EXPECT_EQ(is_dark(color_scheme(c.value)), c.dark) << c.value;
  }
}

TEST(SpellingLanguages, FromTheLanguageNamesOfTheLocale) {
  using Names = std::vector<std::string>;
  struct Case {
    Names names;
    Names languages;
  };
  const Case cases[] = {
      // LANG=en_US.UTF-8
      {{"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}, {"en_US"}},
      // LANGUAGE=de_CH:fr with LANG=de_CH.UTF-8
      {{"de_CH", "de", "fr", "C"}, {"de_CH", "fr"}},
      // a modifier
      {{"sr_RS.UTF-8@latin", "sr_RS@latin", "sr_RS", "sr.UTF-8@latin", "sr@latin", "sr", "C"}, {"sr_RS"}},
      // a bare language first keeps its regional forms that follow
      {{"pt", "pt_BR", "C"}, {"pt", "pt_BR"}},
      // nothing set
      {{"C"}, {}},
      {{"POSIX", "C.UTF-8", "C"}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(spelling_languages(c.names), c.languages) << testing::PrintToString(c.names);
}

}  // namespace
}  // namespace veltrano::platform::freedesktop
