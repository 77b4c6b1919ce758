// The real shell comes back as it was left: size, place, maximised state and
// zoom kept in its state folder between runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/support/driver.h"
#include "e2e/support/x11.h"

namespace veltrano::e2e {
namespace {

std::filesystem::path state_file(const TempDir& home) {
  return home.path() / ".local/state/veltrano-desktop/window.ini";
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Looks at the vertical state alone; the tests add and remove both directions together.
bool is_maximized(const std::string& window) {
  return window_property(window, "_NET_WM_STATE").find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos;
}

// One run of the shell on `home`, ended with Ctrl+W.
struct ShellRun {
  Process process;
  std::string window;
  // A constructor cannot use ASSERT, so a window that was not found becomes an empty string, which
  // each test checks before going on.
  explicit ShellRun(const TempDir& home) : process({shell_path().string()}, clean_home_environment(home.path())) {
    window = find_window(process.pid()).value_or("");
  }
  // The key press goes to whichever window has the focus, so the shell's window must be active
  // first; --sync waits for that. Returns -1 when the process has not ended within 60 seconds.
  int close() {
    run_command({"/usr/bin/xdotool", "windowactivate", "--sync", window});
    run_command({"/usr/bin/xdotool", "key", "--clearmodifiers", "ctrl+w"});
    return process.wait(60s).value_or(-1);
  }
};

TEST(WindowMemory, SizePlaceAndMaximisedStateComeBackAtTheNextStart) {
  TempDir home;
  Geometry left;
  {
    ShellRun first(home);
    ASSERT_FALSE(first.window.empty()) << first.process.error_output();
    resize_window(first.window, 1000, 700);
    run_command({"/usr/bin/xdotool", "windowmove", "--sync", first.window, "120", "140"});
    ASSERT_TRUE(wait_for([&] {
      const Geometry g = window_geometry(first.window);
      return g.width == 1000 && g.height == 700;
    }, 30));
    // The place is taken as measured, not as the 120, 140 asked for, since the window manager's
    // frame can shift the inner area. The second run is compared with this reading.
    left = window_geometry(first.window);
    EXPECT_EQ(first.close(), 0);
  }
  // Read after close() has waited for the process to end, so the file is in its final state.
  const std::string stored = read_text(state_file(home));
  EXPECT_NE(stored.find("width=1000"), std::string::npos) << stored;
  EXPECT_NE(stored.find("height=700"), std::string::npos) << stored;
  EXPECT_EQ(std::filesystem::status(state_file(home).parent_path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  {
    ShellRun second(home);
    ASSERT_FALSE(second.window.empty()) << second.process.error_output();
    const Geometry g = window_geometry(second.window);
    EXPECT_EQ(g.width, 1000);
    EXPECT_EQ(g.height, 700);
    EXPECT_NEAR(g.x, left.x, 2);
    EXPECT_NEAR(g.y, left.y, 2);
    // This run ends maximised. The third run then has to find both the maximised state and the
    // earlier 1000 by 700, so the maximised size must not replace the stored one.
    run_command({"/usr/bin/wmctrl", "-i", "-r", second.window, "-b", "add,maximized_vert,maximized_horz"});
    ASSERT_TRUE(wait_for([&] { return is_maximized(second.window); }, 30));
    EXPECT_EQ(second.close(), 0);
    EXPECT_EQ(unexpected_errors(second.process.error_output()), "");
  }

  // Nothing asks for maximising in this run; the state can come only from what the second run left
  // in the same home.
  ShellRun third(home);
  ASSERT_FALSE(third.window.empty()) << third.process.error_output();
  EXPECT_TRUE(wait_for([&] { return is_maximized(third.window); }, 30));
  // Un-maximised, it takes the size it had before.
  run_command({"/usr/bin/wmctrl", "-i", "-r", third.window, "-b", "remove,maximized_vert,maximized_horz"});
  EXPECT_TRUE(wait_for([&] {
    const Geometry g = window_geometry(third.window);
    return g.width == 1000 && g.height == 700;
  }, 30)) << window_geometry(third.window).width;
  EXPECT_EQ(third.close(), 0);
}

// One bad value discards the whole file: height=700 is valid on its own, yet the window opens at
// 800, the default. The exact comparison at the end also proves that a single line is reported,
// apart from the noise unexpected_errors drops.
TEST(WindowMemory, ADamagedStateFileMeansTheDefaultsAndOneLine) {
  TempDir home;
  home.write(".local/state/veltrano-desktop/window.ini", "[window]\nwidth=wide\nheight=700\n");
  ShellRun shell(home);
  ASSERT_FALSE(shell.window.empty()) << shell.process.error_output();
  const Geometry g = window_geometry(shell.window);
  EXPECT_EQ(g.width, 1280);
  EXPECT_EQ(g.height, 800);
  EXPECT_EQ(shell.close(), 0);
  EXPECT_EQ(unexpected_errors(shell.process.error_output()),
            "veltrano: ignored the saved window state in " + state_file(home).string() + ": invalid width \"wide\"\n");
}

// The script reports the width the page was laid out with, so a zoom that had not been applied by
// then would give 1200 in place of 800. The file is read again after the run to see that closing
// did not reset the zoom.
TEST(WindowMemory, ThePageZoomIsRestoredBeforeTheFirstLoadAndKept) {
  TempDir home;
  home.write(".local/state/veltrano-desktop/window.ini", "[window]\nwidth=1200\nheight=800\nzoom=1.5\n");
  const auto result = drive({
      .page = "<!doctype html><p>zoomed</p>",
      .script = "return innerWidth;",
      .home = home.path(),
  });
  // 1200 points shown at 150%: the page lays out 800 CSS pixels.
  EXPECT_EQ(result.result(), 800) << result.dump();
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(read_text(state_file(home)).find("zoom=1.5"), std::string::npos) << read_text(state_file(home));
}

}  // namespace
}  // namespace veltrano::e2e
