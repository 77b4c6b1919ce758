// The shell's web view as a page sees it, through the page driver.
#include <gtest/gtest.h>

#include "e2e/support/driver.h"
#include "e2e/support/x11.h"

namespace veltrano::e2e {
namespace {

const std::string blank_page = "<!doctype html><title>Start</title><body><p>hello</p></body>";

TEST(ShellPage, LoadsTheStartPageOnceAndRunsTheScriptAfterIt) {
  auto run = drive({.page = blank_page, .script = "return [location.href, document.title];"});
  EXPECT_EQ(run.result(), nlohmann::json::array({"https://veltrano.com/app", "Start"})) << run.dump();
  auto loads = run.of("load");
  ASSERT_EQ(loads.size(), 2u) << run.dump();
  EXPECT_EQ(loads[0]["phase"], "started");
  EXPECT_EQ(loads[1]["phase"], "finished");
  EXPECT_EQ(loads[1]["url"], "https://veltrano.com/app");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.of("stderr").empty()) << run.dump();
}

TEST(ShellPage, ScriptDialogsShowNothingAndAnswerAtOnce) {
  auto run = drive({.page = blank_page,
                    .script = "const a = alert('a'); return [a === undefined, confirm('sure?'), prompt('name?', 'x')];"});
  EXPECT_EQ(run.result(), nlohmann::json::array({true, false, nullptr})) << run.dump();
}

TEST(ShellPage, NewWindowsNeverOpen) {
  // window.open with a home-domain address and a new-window target: the
  // platform refuses to make a window, so the call returns null.
  auto run = drive({.page = blank_page,
                    .script = "return [window.open('https://veltrano.com/other', 'w2') === null,"
                              " window.open('/relative', '_blank') === null];"});
  EXPECT_EQ(run.result(), nlohmann::json::array({true, true})) << run.dump();
}

TEST(ShellPage, CookiesSurviveARestart) {
  TempDir home;
  auto first = drive({.page = blank_page,
                      .script = "document.cookie = 'kept=yes; max-age=3600; secure; path=/'; return document.cookie;",
                      .home = home.path()});
  ASSERT_EQ(first.result(), "kept=yes") << first.dump();
  auto second = drive({.page = blank_page, .script = "return document.cookie;", .home = home.path()});
  EXPECT_EQ(second.result(), "kept=yes") << second.dump();
  // A fresh home starts with nothing.
  auto fresh = drive({.page = blank_page, .script = "return document.cookie;"});
  EXPECT_EQ(fresh.result(), "") << fresh.dump();
}

TEST(ShellPage, TheWindowTitleNeverFollowsThePage) {
  TempDir files;
  auto page = files.write("p.html", "<!doctype html><title>Page title</title><script>"
                                    "addEventListener('load', () => { document.title = 'Changed'; "
                                    "console.log('x'); });</script>");
  TempDir home;
  Process driver({driver_path().string(), "--url", "https://veltrano.com/app", "--page", page.string(), "--timeout", "30"},
                 clean_home_environment(home.path()));
  // Wait for the finished load, after which the page has renamed itself.
  bool finished = false;
  while (auto line = driver.read_line()) {
    auto event = nlohmann::json::parse(*line);
    if (event["event"] == "load" && event["phase"] == "finished") {
      finished = true;
      break;
    }
  }
  ASSERT_TRUE(finished);
  auto window = find_window(driver.pid());
  ASSERT_TRUE(window);
  EXPECT_EQ(window_name(*window), "Veltrano");
  close_window(*window);
  EXPECT_EQ(driver.wait(), 0);
}

}  // namespace
}  // namespace veltrano::e2e
