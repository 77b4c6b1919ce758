/*
 * Checks how a window's size, place, state and zoom are turned into stored text and back.
 * restore() takes the stored values, the monitors present, whether the platform can place windows,
 * and the configured defaults; it yields a placement and, for damaged input, a reason. remember()
 * goes the other way, from a live window to values. The tables first cover input that must be
 * rejected as a whole, then valid input that has to be fitted to the screen, and the last test
 * joins both directions.
 */
#include "shell/window_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace veltrano::window_state {
namespace {

using platform::ScreenArea;
using platform::StoredState;
using platform::StoredValues;
using platform::WindowPlacement;

// The width and height are used when nothing usable is stored, while the two minimums also limit
// sizes that were read successfully.
const Defaults configured{.width = 1280, .height = 800, .min_width = 900, .min_height = 600};
// One full-HD monitor with a 30-point panel on top, and one to its right.
const std::vector<ScreenArea> two_monitors{{0, 30, 1920, 1050}, {1920, 0, 2560, 1440}};

// Wraps plain values as a successful read, so a test states only the keys it is about.
StoredState read(StoredValues values) {
  return {.kind = StoredState::Kind::read, .location = "window.ini", .values = std::move(values)};
}

// Leaves x and y unset, which is how a placement asks to be centred.
WindowPlacement configured_placement() { return {.width = 1280, .height = 800}; }

// An absent state is the normal first run, so it must give no problem, unlike the unreadable one
// in the next test.
TEST(WindowState, NothingStoredOpensAsConfiguredCentredAndSaysNothing) {
  const auto restored = restore({}, two_monitors, true, configured);
  EXPECT_EQ(restored.placement, configured_placement());
  EXPECT_FALSE(restored.problem);
}

TEST(WindowState, DamageMeansTheConfiguredWindowAndOneReason) {
  struct Case {
    StoredState stored;
    std::string problem;
  };
  const StoredValues good{{"width", "1000"}, {"height", "700"}};
  // Each call starts from a fresh copy of the good size, so one row's damage never reaches the
  // next. As width and height are otherwise valid, the expected fallback shows that one bad value
  // discards the whole state.
  auto with = [&](std::string key, std::string value) {
    StoredValues values = good;
    values[key] = value;
    return read(values);
  };
  // Numbers must fill the whole text, so 1000px is refused, and 99999999999 is past the 2147483647
  // a 32-bit int can hold. The row with y as 1.5 also lacks x, yet the bad number is what gets
  // reported, so values are checked before the pair is. For zoom, being a number is not enough: 0,
  // nan and 7 are all turned down.
  const Case cases[] = {
      {{.kind = StoredState::Kind::unreadable, .problem = "Key file contains line “%%” which is not a key-value pair"},
       "Key file contains line “%%” which is not a key-value pair"},
      {read({}), "no size"},
      {read({{"width", "1000"}}), "no size"},
      {with("width", "wide"), "invalid width \"wide\""},
      {with("width", "1000px"), "invalid width \"1000px\""},
      {with("width", "0"), "invalid width \"0\""},
      {with("height", "-5"), "invalid height \"-5\""},
      {with("height", "99999999999"), "invalid height \"99999999999\""},
      {with("width", ""), "invalid width \"\""},
      {with("x", "10"), "a place needs both x and y"},
      {with("y", "1.5"), "invalid y \"1.5\""},
      {with("maximized", "yes"), "invalid maximized \"yes\""},
      {with("fullscreen", "1"), "invalid fullscreen \"1\""},
      {with("zoom", "lots"), "invalid zoom \"lots\""},
      {with("zoom", "0"), "invalid zoom \"0\""},
      {with("zoom", "nan"), "invalid zoom \"nan\""},
      {with("zoom", "7"), "invalid zoom \"7\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    const auto restored = restore(c.stored, two_monitors, true, configured);
    EXPECT_EQ(restored.placement, configured_placement());
    EXPECT_EQ(restored.problem, c.problem);
  }
}

TEST(WindowState, SizesAndPlacesAreFittedToTheMonitorsThereAreNow) {
  struct Case {
    std::string what;
    StoredValues values;
    std::vector<ScreenArea> monitors;
    bool can_place;
    WindowPlacement expected;
  };
  // Size is settled before place. On the second monitor 3000 is cut to 2560, which fills its width
  // and forces x from 2000 back to 1920; the height of 1000 from y 100 ends at 1100, inside 1440,
  // so y stays. For the window hanging off the edge, x can be at most 1920 - 1000 = 920, and y
  // rises from -50 to 30, below the panel. Where no present monitor holds the stored place, x and
  // y are dropped and the window is centred.
  const Case cases[] = {
      {"kept as it was",
       {{"width", "1000"}, {"height", "700"}, {"x", "100"}, {"y", "200"}},
       two_monitors, true,
       {.width = 1000, .height = 700, .x = 100, .y = 200}},
      {"below the minimum: the minimum",
       {{"width", "300"}, {"height", "200"}},
       two_monitors, true,
       {.width = 900, .height = 600}},
      {"larger than the work area: the work area",
       {{"width", "5000"}, {"height", "4000"}, {"x", "0"}, {"y", "30"}},
       {{0, 30, 1920, 1050}}, true,
       {.width = 1920, .height = 1050, .x = 0, .y = 30}},
      {"on the second monitor, fitted to it",
       {{"width", "3000"}, {"height", "1000"}, {"x", "2000"}, {"y", "100"}},
       two_monitors, true,
       {.width = 2560, .height = 1000, .x = 1920, .y = 100}},
      {"hanging off the edge: moved inside",
       {{"width", "1000"}, {"height", "700"}, {"x", "1500"}, {"y", "-50"}},
       {{0, 30, 1920, 1050}}, true,
       {.width = 1000, .height = 700, .x = 920, .y = 30}},
      {"its monitor has gone: centred on the one left",
       {{"width", "1000"}, {"height", "700"}, {"x", "2500"}, {"y", "300"}},
       {{0, 30, 1920, 1050}}, true,
       {.width = 1000, .height = 700}},
      {"the platform places no windows: size and state only",
       {{"width", "1000"}, {"height", "700"}, {"x", "100"}, {"y", "200"}, {"maximized", "true"}},
       two_monitors, false,
       {.width = 1000, .height = 700, .maximized = true}},
      {"maximised, full screen and zoomed",
       {{"width", "1000"}, {"height", "700"}, {"maximized", "true"}, {"fullscreen", "true"}, {"zoom", "1.25"}},
       two_monitors, true,
       {.width = 1000, .height = 700, .maximized = true, .fullscreen = true, .zoom = 1.25}},
      {"no monitor reported: only the minimum applies",
       {{"width", "300"}, {"height", "5000"}, {"x", "10"}, {"y", "10"}},
       {}, true,
       {.width = 900, .height = 5000}},
      {"keys it does not know are left alone",
       {{"width", "1000"}, {"height", "700"}, {"colour", "blue"}},
       two_monitors, true,
       {.width = 1000, .height = 700}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto restored = restore(read(c.values), c.monitors, c.can_place, configured);
    // The streamed value is evaluated only when the check fails, so the optional is never
    // dereferenced while it is empty.
    EXPECT_FALSE(restored.problem) << *restored.problem;
    EXPECT_EQ(restored.placement, c.expected);
  }
}

TEST(WindowState, WhatIsRememberedIsRestoredAsItWas) {
  const platform::WindowSnapshot window{
      .width = 1111, .height = 777, .x = -20, .y = 45, .maximized = true, .fullscreen = false, .zoom = 1.1};
  const StoredValues values = remember(window);
  EXPECT_EQ(values.at("width"), "1111");
  EXPECT_EQ(values.at("maximized"), "true");
  // Zoom is written in its short form, not as 1.1000000000000001, and still reads back as the same
  // number.
  EXPECT_EQ(values.at("zoom"), "1.1");
  // This monitor begins at -100, so x = -20 is a place on the screen and not an overhang. The
  // window ends at 1091 across and 822 down, well inside, so fitting changes nothing and the round
  // trip can be compared exactly.
  const auto restored = restore(read(values), {{-100, 0, 3000, 2000}}, true, configured);
  EXPECT_FALSE(restored.problem);
  EXPECT_EQ(restored.placement,
            (WindowPlacement{.width = 1111, .height = 777, .x = -20, .y = 45, .maximized = true, .zoom = 1.1}));

  // Where the platform cannot tell the place, none is written.
  EXPECT_FALSE(remember({.width = 1000, .height = 700}).contains("x"));
}

}  // namespace
}  // namespace veltrano::window_state
