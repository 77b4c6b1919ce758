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

TEST(ShellPage, NoPrintRouteOpensAWindowAndTheWindowStillCloses) {
  // A frame printing as it loads, the editing command, and another frame's
  // own print called on this window (which passes by the page's print).
  const std::string page = R"(<!doctype html><title>Print</title><body>
<script>
window.framePrinted = new Promise((resolve) => addEventListener('message', (e) => {
  if (e.data === 'frame printed') resolve();
}));
</script>
<iframe id="f" srcdoc="<script>print(); parent.postMessage('frame printed', '*');</script>"></iframe></body>)";
  const std::string script = R"(
await framePrinted;
document.execCommand('print');
document.getElementById('f').contentWindow.print.call(window);
return 'printed';)";
  // Kept running after its script by waiting for an event that never comes;
  // closing its window ends it.
  DriveSession run({.page = page, .script = script, .until = {"never"}, .timeout_seconds = 60});
  // A print window would have held the page inside its print() until closed.
  const auto result = run.wait_for(is_event("result"));
  ASSERT_FALSE(result.is_null()) << run.so_far().dump();
  EXPECT_EQ(result["value"], "printed");
  auto window = find_window(run.pid());
  ASSERT_TRUE(window);
  EXPECT_EQ(visible_windows(run.pid()), std::vector<std::string>{*window});
  EXPECT_EQ(run.close().status, 0);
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

TEST(ShellPage, ASecondProcessNeverOpensADataStoreInUse) {
  // Two processes on one store used to lose the first one's writes. Now the
  // second is refused while the first writes, and every item stays.
  TempDir home, files;
  const std::string write_all =
      "for (let i = 0; i < 200; i++) localStorage.setItem('k' + i, 'v' + i);"
      "const db = await new Promise((ok, fail) => { const r = indexedDB.open('store', 1);"
      "  r.onupgradeneeded = () => r.result.createObjectStore('items'); r.onsuccess = () => ok(r.result);"
      "  r.onerror = () => fail(r.error); });"
      "await new Promise((ok, fail) => { const t = db.transaction('items', 'readwrite');"
      "  for (let i = 0; i < 200; i++) t.objectStore('items').put('v' + i, 'k' + i);"
      "  t.oncomplete = ok; t.onerror = () => fail(t.error); });"
      "return localStorage.length;";
  // Kept running after its script by waiting for an event that never comes;
  // closing its window ends it.
  Process first({driver_path().string(), "--url", "https://veltrano.com/app", "--page",
                 files.write("p.html", blank_page).string(), "--script", files.write("w.js", write_all).string(),
                 "--until", "never", "--timeout", "60"},
                clean_home_environment(home.path()));
  std::optional<nlohmann::json> written;
  while (auto line = first.read_line()) {
    auto event = nlohmann::json::parse(*line);
    if (event["event"] == "result") {
      written = event["value"];
      break;
    }
  }
  ASSERT_EQ(written, nlohmann::json(200));

  auto second = drive({.page = blank_page, .script = "return localStorage.length;", .home = home.path()});
  EXPECT_NE(second.status, 0) << second.dump();
  EXPECT_TRUE(second.of("result").empty()) << second.dump();
  auto lines = second.of("stderr");
  ASSERT_EQ(lines.size(), 1u) << second.dump();
  EXPECT_NE(lines[0]["line"].get<std::string>().find("is in use by another instance"), std::string::npos);

  auto window = find_window(first.pid());
  ASSERT_TRUE(window);
  close_window(*window);
  EXPECT_EQ(first.wait(), 0);

  auto third = drive({.page = blank_page,
                      .script = "const db = await new Promise(ok => { const r = indexedDB.open('store', 1);"
                                "  r.onsuccess = () => ok(r.result); });"
                                "const n = await new Promise(ok => { const c = db.transaction('items')"
                                "  .objectStore('items').count(); c.onsuccess = () => ok(c.result); });"
                                "return [localStorage.length, localStorage.getItem('k199'), n];",
                      .home = home.path()});
  EXPECT_EQ(third.result(), nlohmann::json::array({200, "v199", 200})) << third.dump();
}

}  // namespace
}  // namespace veltrano::e2e
