// The real shell's menu under a window manager: the keys that end it, the
// About dialog, and the Edit items acting on the page.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/support/driver.h"
#include "e2e/support/x11.h"

namespace veltrano::e2e {
namespace {

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Keys typed as the user types them: into the focused window, through the
// X test extension (synthetic events sent to a window are not trusted by
// every toolkit).
void type_keys(const std::string& window, const std::vector<std::string>& keys) {
  run_command({"/usr/bin/xdotool", "windowactivate", "--sync", window});
  for (const auto& key : keys) run_command({"/usr/bin/xdotool", "key", "--clearmodifiers", key});
}

// Waits for a visible window of `pid` whose name is exactly `name`.
std::optional<std::string> find_named_window(pid_t pid, const std::string& name, int timeout_seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string ids = run_command({"/usr/bin/timeout", "2", "/usr/bin/xdotool", "search", "--sync",
                                         "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^" + name + "$"});
    if (auto id = trim(ids.substr(0, ids.find('\n'))); !id.empty()) return id;
  }
  return std::nullopt;
}

struct RunningShell {
  TempDir home;
  Process process{{shell_path().string()}, clean_home_environment(home.path())};
  std::string window = find_window(process.pid()).value_or("");
};

TEST(MenuKeys, CloseWindowAndQuitEndTheShellWithStatusZeroAndNothingOnStandardError) {
  for (const char* key : {"ctrl+w", "ctrl+q"}) {
    RunningShell shell;
    ASSERT_FALSE(shell.window.empty()) << shell.process.error_output();
    type_keys(shell.window, {key});
    EXPECT_EQ(shell.process.wait(), 0) << key;
    EXPECT_EQ(unexpected_errors(shell.process.error_output()), "") << key;
  }
}

TEST(MenuKeys, MinimizeKeepsTheShellRunning) {
  RunningShell shell;
  ASSERT_FALSE(shell.window.empty());
  type_keys(shell.window, {"ctrl+m"});
  // The window manager marks the window hidden once it is iconified.
  std::string state;
  for (int i = 0; i < 200 && state.find("_NET_WM_STATE_HIDDEN") == std::string::npos; ++i)
    state = window_property(shell.window, "_NET_WM_STATE");
  EXPECT_NE(state.find("_NET_WM_STATE_HIDDEN"), std::string::npos) << state;
  EXPECT_FALSE(shell.process.wait(std::chrono::milliseconds(0)).has_value());
}

// Opens About the way the user does: F10 opens the menu bar's first menu,
// whose first item is About. The dialog's id, or nothing.
std::optional<std::string> open_about(const RunningShell& shell) {
  type_keys(shell.window, {"F10", "Down", "Return"});
  return find_named_window(shell.process.pid(), "About Veltrano");
}

TEST(AboutDialog, OpensItsOwnWindowOverTheMainWindow) {
  RunningShell shell;
  ASSERT_FALSE(shell.window.empty());
  auto about = open_about(shell);
  ASSERT_TRUE(about) << shell.process.error_output();
  EXPECT_NE(*about, shell.window);
  EXPECT_NE(window_property(*about, "WM_TRANSIENT_FOR").find("window id"), std::string::npos);
}

// Still failing: the process does not end. Not yet diagnosed.
TEST(AboutDialog, ClosingTheMainWindowWhileItIsOpenEndsTheShell) {
  RunningShell shell;
  ASSERT_FALSE(shell.window.empty());
  ASSERT_TRUE(open_about(shell));
  close_window(shell.window);
  EXPECT_EQ(shell.process.wait(), 0);
  EXPECT_EQ(unexpected_errors(shell.process.error_output()), "");
}

TEST(EditMenu, CopyAndPasteKeysCarryTextBetweenTwoFieldsOfThePage) {
  TempDir files;
  auto page = files.write("fields.html",
                          "<!doctype html><input id=from value='carried across'><input id=to>");
  auto script = files.write("wait.js",
                            "const from = document.getElementById('from');\n"
                            "const to = document.getElementById('to');\n"
                            "from.focus();\n"
                            "from.select();\n"
                            "return await new Promise(done => to.addEventListener('input', () => done(to.value)));\n");
  TempDir home;
  Process driver({driver_path().string(), "--url", "https://veltrano.com/app", "--page", page.string(), "--script",
                  script.string(), "--timeout", "60"},
                 clean_home_environment(home.path()));
  bool loaded = false;
  while (auto line = driver.read_line()) {
    auto event = nlohmann::json::parse(*line);
    if (event["event"] == "load" && event["phase"] == "finished") {
      loaded = true;
      break;
    }
  }
  ASSERT_TRUE(loaded) << driver.error_output();
  auto window = find_window(driver.pid());
  ASSERT_TRUE(window);
  // Copy the selected text, move to the second field, paste it there.
  type_keys(*window, {"ctrl+c", "Tab", "ctrl+v"});
  std::optional<nlohmann::json> result;
  while (auto line = driver.read_line(60s)) {
    auto event = nlohmann::json::parse(*line);
    if (event["event"] == "result") result = event["value"];
    if (event["event"] == "exit") break;
  }
  ASSERT_TRUE(result) << driver.error_output();
  EXPECT_EQ(*result, "carried across");
  EXPECT_EQ(driver.wait(), 0);
}

}  // namespace
}  // namespace veltrano::e2e
