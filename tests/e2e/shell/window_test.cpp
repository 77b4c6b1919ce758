// The real shell binary under a window manager: its window, its arguments,
// its end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e/support/driver.h"
#include "e2e/support/x11.h"

namespace veltrano::e2e {
namespace {

struct RunningShell {
  TempDir home;
  Process process;
  std::string window;

  explicit RunningShell(std::vector<std::string> extra_args = {})
      : process(
            [&] {
              std::vector<std::string> argv{shell_path().string()};
              argv.insert(argv.end(), extra_args.begin(), extra_args.end());
              return argv;
            }(),
            clean_home_environment(home.path())) {
    auto id = find_window(process.pid());
    if (id) window = *id;
  }
};

TEST(ShellWindow, OpensTitledCentredWithItsSizeAndLimits) {
  RunningShell shell;
  ASSERT_FALSE(shell.window.empty()) << shell.process.error_output();
  EXPECT_EQ(window_name(shell.window), "Veltrano");

  const Geometry g = window_geometry(shell.window);
  EXPECT_EQ(g.width, 1280);
  EXPECT_EQ(g.height, 800);
  // Centred on the screen (the frame's title bar moves the inner area down a
  // little).
  const Geometry screen = screen_geometry();
  EXPECT_NEAR(g.x + g.width / 2, screen.width / 2, 10);
  EXPECT_NEAR(g.y + g.height / 2, screen.height / 2, 40);

  const std::string hints = window_property(shell.window, "WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("program specified minimum size: 900 by 600"), std::string::npos) << hints;
  EXPECT_EQ(hints.find("maximum size"), std::string::npos) << hints;

  // The window manager keeps the window from shrinking below its minimum.
  resize_window(shell.window, 500, 400);
  Geometry resized = window_geometry(shell.window);
  for (int i = 0; i < 100 && resized.width == g.width; ++i) resized = window_geometry(shell.window);
  EXPECT_EQ(resized.width, 900);
  EXPECT_EQ(resized.height, 600);
}

TEST(ShellWindow, ExtraArgumentsAreIgnored) {
  RunningShell shell({"--devtools", "https://example.org/", "-v"});
  ASSERT_FALSE(shell.window.empty()) << shell.process.error_output();
  EXPECT_EQ(window_name(shell.window), "Veltrano");
  EXPECT_EQ(window_geometry(shell.window).width, 1280);
}

TEST(ShellWindow, TwoLaunchesAreTwoProcessesWithAWindowEach) {
  RunningShell first, second;
  ASSERT_FALSE(first.window.empty());
  ASSERT_FALSE(second.window.empty()) << second.process.error_output();
  EXPECT_NE(first.window, second.window);
  EXPECT_FALSE(first.process.wait(std::chrono::milliseconds(0)).has_value());
  EXPECT_FALSE(second.process.wait(std::chrono::milliseconds(0)).has_value());
}

TEST(ShellWindow, ClosingTheWindowEndsTheProcessWithStatusZeroAndNoOutput) {
  RunningShell shell;
  ASSERT_FALSE(shell.window.empty());
  close_window(shell.window);
  EXPECT_EQ(shell.process.wait(), 0);
  EXPECT_EQ(shell.process.error_output(), "");
}

}  // namespace
}  // namespace veltrano::e2e
