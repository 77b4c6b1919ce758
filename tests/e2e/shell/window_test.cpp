// The real shell binary under a window manager: its window, its arguments,
// its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "e2e/support/driver.h"
#include "e2e/support/private_bus.h"
#include "e2e/support/service_process.h"
#include "e2e/support/x11.h"

namespace veltrano::e2e {
namespace {

// The order of the members matters: the process is started with an environment built from home,
// and the window is looked up by the process id. Destruction runs the other way, so home outlives
// the process.
struct RunningShell {
  TempDir home;
  Process process;
  std::string window;

  // The argument list is built inside the initialiser because process is constructed there, before
  // the body runs. If no window is found, window stays empty and the tests stop on that.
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
  // No maximum among the hints means the user may enlarge the window freely.
  EXPECT_EQ(hints.find("maximum size"), std::string::npos) << hints;

  // The window manager keeps the window from shrinking below its minimum.
  resize_window(shell.window, 500, 400);
  Geometry resized = window_geometry(shell.window);
  // The resize takes effect some time after the request, so the size is read again until the width
  // is no longer 1280, up to 100 times. The request for 500 by 400 must end at 900 by 600.
  for (int i = 0; i < 100 && resized.width == g.width; ++i) resized = window_geometry(shell.window);
  EXPECT_EQ(resized.width, 900);
  EXPECT_EQ(resized.height, 600);
}

TEST(ShellWindow, ExtraArgumentsAreIgnored) {
  RunningShell shell({"--devtools", "extra-arg", "-v"});
  ASSERT_FALSE(shell.window.empty()) << shell.process.error_output();
  EXPECT_EQ(window_name(shell.window), "Veltrano");
  EXPECT_EQ(window_geometry(shell.window).width, 1280);
}

TEST(ShellWindow, CarriesTheIdentifierAsClassAndApplicationId) {
  RunningShell shell;
  ASSERT_FALSE(shell.window.empty()) << shell.process.error_output();
  // The property holds two strings, the instance name and the class name; the class has a capital
  // first letter. The whole printed line is compared, newline included.
  EXPECT_EQ(window_property(shell.window, "WM_CLASS"),
            "WM_CLASS(STRING) = \"com.veltrano.desktop\", \"Com.veltrano.desktop\"\n");
  EXPECT_EQ(window_property(shell.window, "_GTK_APPLICATION_ID"),
            "_GTK_APPLICATION_ID(UTF8_STRING) = \"com.veltrano.desktop\"\n");
}

// RunningShell takes no environment, and the startup id must be set before the process starts, so
// this test starts the shell itself.
TEST(ShellWindow, ALaunchersStartupIdReachesTheWindow) {
  TempDir home;
  auto env = clean_home_environment(home.path());
  env["DESKTOP_STARTUP_ID"] = "launcher-1234_TIME5678";
  Process shell({shell_path().string()}, env);
  auto window = find_window(shell.pid());
  ASSERT_TRUE(window) << shell.error_output();
  // GTK puts it on the window's client leader, where window managers look.
  const std::string leader = window_property(*window, "WM_CLIENT_LEADER");
  // Cuts out the last word without its newline. For a line ending in "# 0x1200001", the space
  // before the id is at 37 and the last digit at 46, so 9 characters are taken from 38.
  const std::string leader_id = leader.substr(leader.rfind(' ') + 1, leader.find_last_not_of("\n") - leader.rfind(' '));
  EXPECT_EQ(window_property(leader_id, "_NET_STARTUP_ID"), "_NET_STARTUP_ID(UTF8_STRING) = \"launcher-1234_TIME5678\"\n");
}

TEST(ShellWindow, TheInstalledIconIsTheWindowsIcon) {
  TempDir prefix, home;
  const auto share = staged_install(prefix.path());
  ASSERT_TRUE(share);
  auto env = clean_home_environment(home.path());
  // The staged folder comes first, so its icon is preferred to one of the same name in /usr/share.
  env["XDG_DATA_DIRS"] = share->string() + ":/usr/share";
  Process shell({shell_path().string()}, env);
  auto window = find_window(shell.pid());
  ASSERT_TRUE(window) << shell.error_output();
  const std::string icon = window_property(*window, "_NET_WM_ICON");
  EXPECT_NE(icon.find("Icon ("), std::string::npos) << icon.substr(0, 200);
}

// The second process must end by itself with status 0 and no output, while the first keeps running
// and its window comes back from the minimised state and becomes active.
TEST(ShellWindow, ASecondLaunchHandsOverAndBringsTheMinimisedWindowBack) {
  RunningShell first;
  ASSERT_FALSE(first.window.empty()) << first.process.error_output();
  minimize_window(first.window);
  ASSERT_TRUE(wait_for([&] { return is_minimized(first.window); }));

  // Another HOME, the same session: still the same application.
  TempDir home;
  Process second({shell_path().string()}, clean_home_environment(home.path()));
  EXPECT_EQ(second.wait(10s), 0);
  EXPECT_EQ(second.error_output(), "");

  EXPECT_TRUE(wait_for([&] { return !is_minimized(first.window); })) << "restored";
  EXPECT_TRUE(wait_for([&] { return std::stoul(active_window()) == std::stoul(first.window); })) << "and active";
  // A wait of 0 ms only asks for the state: no value means the process is still running.
  EXPECT_FALSE(first.process.wait(0ms).has_value()) << "the first instance goes on";
  EXPECT_EQ(find_window(second.pid(), 1), std::nullopt) << "no second window";
}

TEST(ShellWindow, ALaunchThatFindsItsDataStoreInUseDoesNotOpenIt) {
  // One HOME, a session bus each: the two cannot meet on the bus, and only
  // the store's lock keeps the second one out.
  TempDir home;
  PrivateBus first_bus, second_bus;
  ASSERT_TRUE(first_bus.started() && second_bus.started());
  auto env = clean_home_environment(home.path());
  env["DBUS_SESSION_BUS_ADDRESS"] = first_bus.address();
  Process first({shell_path().string()}, env);
  ASSERT_TRUE(find_window(first.pid()).has_value()) << first.error_output();
  // The first shell already runs with its own bus address, so changing the map now affects the
  // second alone. HOME stays the same, which makes both want one data store.
  env["DBUS_SESSION_BUS_ADDRESS"] = second_bus.address();
  Process second({shell_path().string()}, env);
  const auto status = second.wait(10s);
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
  const std::string lines = second.error_output();
  // Counting newlines checks that the refusal is a single line, with no further messages from the
  // libraries.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
  EXPECT_NE(lines.find("is in use by another instance"), std::string::npos) << lines;
  EXPECT_FALSE(first.wait(0ms).has_value());
}

TEST(ShellWindow, AStrangerHoldingTheApplicationsNameIsSaidAndNothingIsHandedToIt) {
  // Another program took the name first and answers nothing there.
  PrivateBus bus;
  ASSERT_TRUE(bus.started());
  // The name has to be taken before the shell starts, hence the check that the service is ready.
  ServiceProcess stranger("tools/fake-desktop/veltrano-fake-desktop", bus.address(),
                          {"--also-own=com.veltrano.desktop"});
  ASSERT_TRUE(stranger.ready());
  TempDir home;
  auto env = clean_home_environment(home.path());
  env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  Process shell({shell_path().string()}, env);
  // The deadline is part of the test: a shell that waited for an answer forever would leave status
  // empty. It must give up with a non-zero status, one line naming the cause and no window.
  const auto status = shell.wait(30s);
  ASSERT_TRUE(status.has_value()) << "the launch went on waiting";
  EXPECT_NE(*status, 0);
  const std::string lines = shell.error_output();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
  EXPECT_NE(lines.find("another program holds the name com.veltrano.desktop on the session bus"), std::string::npos)
      << lines;
  EXPECT_EQ(find_window(shell.pid(), 1), std::nullopt);
}

// Closing through the window manager is a normal end. Lines from the engine's sandboxed processes
// are filtered out first, since they can appear when a window closes early.
TEST(ShellWindow, ClosingTheWindowEndsTheProcessWithStatusZeroAndNoOutput) {
  RunningShell shell;
  ASSERT_FALSE(shell.window.empty());
  close_window(shell.window);
  EXPECT_EQ(shell.process.wait(), 0);
  EXPECT_EQ(unexpected_errors(shell.process.error_output()), "");
}

}  // namespace
}  // namespace veltrano::e2e
