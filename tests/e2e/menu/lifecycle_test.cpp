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

// Minimize has no key (Ctrl+M is the page's): chosen from the Window menu,
// the fifth of the menu bar, as a keyboard user does.
TEST(MenuKeys, MinimizeKeepsTheShellRunning) {
  RunningShell shell;
  ASSERT_FALSE(shell.window.empty());
  type_keys(shell.window, {"F10", "Right", "Right", "Right", "Right", "Down", "Return"});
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

// ---- Closing asks the page first ----

// A page that guards what is typed into it, as web apps guard unsaved work.
constexpr const char* guarded_page =
    "<!doctype html><input id=field autofocus>"
    "<script>addEventListener('beforeunload', e => {"
    "  if (field.value) { e.preventDefault(); e.returnValue = ''; }"
    "});</script>";

// The driver's window once its first page has loaded.
std::optional<std::string> loaded_window(DriveSession& driver) {
  if (driver.wait_for(finished_load("https://veltrano.com/app"), 60s).is_null()) return std::nullopt;
  return find_window(driver.pid());
}

// The question's window, by its title (a pattern: "?" escaped).
const std::string leave_question = "Leave Veltrano\\?";

// Runs `body` in the page of a --control driver and returns its value.
nlohmann::json run_in_page(DriveSession& driver, const TempDir& files, const std::string& name,
                           const std::string& body) {
  driver.send("script " + files.write(name, body).string());
  const auto result = driver.wait_for(is_event("result"), 60s);
  return result.is_null() ? nlohmann::json() : result["value"];
}

TEST(CloseQuestion, AGuardedPageIsAskedStayKeepsItsTextAndLeaveEndsWithZero) {
  TempDir files;
  DriveSession driver({.page = guarded_page, .timeout_seconds = 180, .control = true});
  const auto window = loaded_window(driver);
  ASSERT_TRUE(window) << driver.so_far().dump();
  type_keys(*window, {"k", "e", "p", "t"});
  ASSERT_EQ(run_in_page(driver, files, "typed.js",
                        "await new Promise(r => field.value ? r() : field.addEventListener('input', r));"
                        "return field.value;"),
            "kept");

  // The close button asks; Stay (Escape) keeps the window, its page and its text.
  close_window(*window);
  auto question = find_named_window(driver.pid(), leave_question, 60);
  ASSERT_TRUE(question) << driver.so_far().dump();
  type_keys(*question, {"Escape"});
  EXPECT_TRUE(wait_for([&] { return visible_windows(driver.pid()).size() == 1; }, 30));
  EXPECT_EQ(run_in_page(driver, files, "still.js", "return [location.href, field.value];"),
            (nlohmann::json{"https://veltrano.com/app", "kept"}));
  EXPECT_TRUE(driver.so_far().of("exit").empty());

  // Quit asks the same; Leave ends the program with status 0.
  type_keys(*window, {"ctrl+q"});
  question = find_named_window(driver.pid(), leave_question, 60);
  ASSERT_TRUE(question) << driver.so_far().dump();
  type_keys(*question, {"alt+l"});
  const auto exit = driver.wait_for(is_event("exit"), 60s);
  ASSERT_FALSE(exit.is_null()) << driver.so_far().dump();
  EXPECT_EQ(exit["status"], 0);
  const auto result = driver.finish();
  EXPECT_EQ(result.status, 0) << result.dump();
}

TEST(CloseQuestion, APageStuckInItsGuardCannotKeepTheWindowOpen) {
  DriveSession driver({.page = "<!doctype html><input id=field autofocus>"
                               "<script>addEventListener('beforeunload', () => { for (;;) {} });</script>",
                       .timeout_seconds = 180,
                       .control = true});
  const auto window = loaded_window(driver);
  ASSERT_TRUE(window) << driver.so_far().dump();
  type_keys(*window, {"x"});  // the page has had the user's attention
  close_window(*window);
  const auto exit = driver.wait_for(is_event("exit"), 60s);
  ASSERT_FALSE(exit.is_null()) << driver.so_far().dump();
  EXPECT_EQ(exit["status"], 0);
  EXPECT_EQ(driver.finish().status, 0);
}

// ---- Keys the page keeps, and the menu bar in full screen ----

TEST(PageKeys, CtrlHAndCtrlMTypedInATextFieldReachTheField) {
  DriveRequest request{
      .page = "<!doctype html><input id=field autofocus><script>"
              "window.seen = new Promise(done => {"
              "  const keys = [];"
              "  field.addEventListener('keydown', e => {"
              "    if (e.ctrlKey && e.key !== 'Control') keys.push(e.key);"
              "    if (keys.length === 2) done(keys);"
              "  });"
              "});</script>",
      .script = "return await seen;",
      .timeout_seconds = 60,
  };
  DriveSession driver(request);
  const auto window = loaded_window(driver);
  ASSERT_TRUE(window) << driver.so_far().dump();
  type_keys(*window, {"ctrl+h", "ctrl+m"});
  EXPECT_FALSE(is_minimized(*window));
  const auto result = driver.finish();
  EXPECT_EQ(result.result(), (nlohmann::json{"h", "m"})) << result.dump();
}

// The page fills the whole screen only when no menu bar is left above it.
TEST(FullScreen, HidesTheMenuBarAndLeavingShowsItAgain) {
  TempDir files;
  DriveSession driver({.page = "<!doctype html><style>button { width: 100vw; height: 100vh; }</style>"
                               "<button onclick='document.documentElement.requestFullscreen()'>full</button>",
                       .timeout_seconds = 180,
                       .control = true});
  const auto window = loaded_window(driver);
  ASSERT_TRUE(window) << driver.so_far().dump();
  const Geometry screen = screen_geometry();
  // Resolves once the page fills the screen: possible only with no menu bar.
  const std::string full =
      "await new Promise(r => { const check = () => innerHeight === screen.height ? r() : "
      "requestAnimationFrame(check); check(); });"
      "return [innerWidth, innerHeight];";
  // Back in its window, the page shares it with the menu bar again: it is
  // lower than the window's inside.
  auto shares_window_with_menu_bar = [&](const std::string& name) {
    if (!wait_for([&] { return window_geometry(*window).height < screen.height; }, 30)) return false;
    const int inside = window_geometry(*window).height;
    return run_in_page(driver, files, name,
                       "await new Promise(r => { const check = () => innerHeight < " + std::to_string(inside) +
                           " ? r() : requestAnimationFrame(check); check(); });"
                           "return true;") == true;
  };

  // F11, as the View menu's item.
  type_keys(*window, {"F11"});
  EXPECT_EQ(run_in_page(driver, files, "full.js", full), (nlohmann::json{screen.width, screen.height}));
  type_keys(*window, {"F11"});
  EXPECT_TRUE(shares_window_with_menu_bar("windowed.js")) << driver.so_far().dump();

  // The page's own element asking, and Escape leaving.
  run_command({"/usr/bin/xdotool", "windowactivate", "--sync", *window});
  run_command({"/usr/bin/xdotool", "mousemove", "--window", *window, "200", "200", "click", "1"});
  EXPECT_EQ(run_in_page(driver, files, "element.js", full), (nlohmann::json{screen.width, screen.height}));
  type_keys(*window, {"Escape"});
  EXPECT_TRUE(shares_window_with_menu_bar("left.js")) << driver.so_far().dump();
  driver.finish();
}

}  // namespace
}  // namespace veltrano::e2e
