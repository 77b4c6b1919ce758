// The main window when its page cannot be shown, through the page driver:
// a start page that cannot be reached (the driver's home server refuses
// connections, then comes back), a TLS failure, an HTTP error status, and
// a web content process killed by its pid.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <string>

#include "e2e/support/driver.h"
#include "e2e/support/process.h"

namespace veltrano::e2e {
namespace {

using nlohmann::json;

const std::string start = "https://veltrano.com/app/";
const std::string shell_page = "shell-page://page/";

// What a page sees of itself; for the shell's page, its texts and whether
// anything of the bridge reached it.
const std::string look = R"(
  const action = document.getElementById('action');
  return {
    href: location.href,
    title: document.title,
    sentence: document.querySelector('h1') ? document.querySelector('h1').textContent : null,
    detail: document.querySelector('.reason') ? document.querySelector('.reason').textContent : null,
    action: action ? action.textContent : null,
    target: action ? action.href : null,
    links: document.links.length,
    bridge: [typeof window.__SHELL__, typeof window.__SHELL_INTERNALS__, typeof window.ipc,
             Object.getOwnPropertyNames(window).filter(n => n.startsWith('__'))],
  };)";

// The bridge answers and the page is the web application's.
const std::string bridge_works = R"(
  return [location.href, document.title, await __SHELL__.notification.isPermissionGranted()];)";

const json no_bridge = json::array({"undefined", "undefined", "undefined", json::array()});

class Recovery : public ::testing::Test {
 protected:
  TempDir site;
  void SetUp() override { site.write("app/index.html", "<!doctype html><title>App</title><p>the app</p>"); }

  static std::vector<std::string> lines(const DriveResult& run) {
    std::vector<std::string> out;
    for (const auto& e : run.of("stderr")) out.push_back(e["line"]);
    return out;
  }
  static std::size_t loads_of(const DriveResult& run, const std::string& prefix) {
    std::size_t count = 0;
    for (const auto& e : run.of("load")) count += finished_load(prefix)(e) ? 1 : 0;
    return count;
  }
  // Kills every web content process of the driver, as a crash would end it.
  static void kill_web_processes(pid_t driver) {
    const auto pids = descendant_processes(driver, "WebKitWebProces");
    ASSERT_FALSE(pids.empty());
    for (pid_t pid : pids) ::kill(pid, SIGKILL);
  }
};

TEST_F(Recovery, AnUnreachableStartPageShowsTheShellsPageWithoutTheBridge) {
  // A long pause: the one failed load is all this run sees.
  auto run = drive({.url = start,
                    .script = look,
                    .serve = site.path(),
                    .extra_args = {"--serve-down", "--retry-pauses", "600000"}});
  const json page = run.result();
  EXPECT_EQ(page["href"], shell_page) << run.dump();
  EXPECT_EQ(page["title"], "Veltrano");
  EXPECT_EQ(page["sentence"], "Veltrano can't reach veltrano.com. Check your connection.");
  EXPECT_EQ(page["detail"], "Could not connect to proxy server 127.0.0.1: Connection refused");
  EXPECT_EQ(page["action"], "Try again");
  EXPECT_EQ(page["target"], start);
  EXPECT_EQ(page["links"], 1);
  EXPECT_EQ(page["bridge"], no_bridge);
  EXPECT_EQ(lines(run), std::vector<std::string>{"veltrano: cannot reach https://veltrano.com/app/: Could not "
                                                 "connect to proxy server 127.0.0.1: Connection refused"});
  EXPECT_EQ(loads_of(run, "https://"), 0u) << run.dump();
  EXPECT_EQ(run.status, 0);
}

TEST_F(Recovery, TheNetworkComingBackBringsThePageWithTheBridgeAndTheLinkPolicy) {
  // Once the page is back, it tries every way to the shell's page; then it
  // reads where it is and goes to a foreign site.
  const std::string tries = R"(
    const granted = await __SHELL__.notification.isPermissionGranted();
    const frame = document.createElement('iframe');
    frame.src = 'shell-page://page/';
    document.body.append(frame);
    const opened = window.open('shell-page://page/');
    location.href = 'shell-page://page/';
    return [location.href, granted, opened];)";
  DriveSession session({.url = start,
                        .script = tries,
                        .until = {"navigation"},
                        .then_script = "location.href = 'https://example.org/elsewhere';"
                                       "return [location.href, document.title, frames[0].location.href];",
                        .after_load = 2,
                        .serve = site.path(),
                        .extra_args = {"--serve-down", "--retry-pauses", "600000"},
                        .control = true});
  ASSERT_FALSE(session.wait_for(finished_load(shell_page)).is_null()) << session.so_far().dump();
  session.send("serve up");
  session.send("network-changed");
  EXPECT_TRUE(session.wait_until([](const DriveResult& r) { return r.of("result").size() == 2 && !r.of("open").empty(); }));
  const auto run = session.finish();

  const auto results = run.of("result");
  ASSERT_EQ(results.size(), 2u) << run.dump();
  EXPECT_EQ(results[0]["value"], json::array({start, true, nullptr})) << run.dump();
  EXPECT_EQ(results[1]["value"], json::array({start, "App", "about:blank"})) << run.dump();
  EXPECT_EQ(run.of("open"), std::vector<json>{json({{"event", "open"}, {"address", "https://example.org/elsewhere"}})})
      << run.dump();
  std::size_t refused = 0;
  for (const auto& navigation : run.of("navigation")) {
    if (!navigation["url"].get<std::string>().starts_with("shell-page:")) continue;
    EXPECT_EQ(navigation["allowed"], false) << run.dump();
    ++refused;
  }
  EXPECT_GE(refused, 1u) << run.dump();
  EXPECT_EQ(loads_of(run, shell_page), 1u) << "the shell's page came back: " << run.dump();
  EXPECT_EQ(lines(run).size(), 1u) << run.dump();
}

TEST_F(Recovery, TheTimerRetriesUntilTheServerIsBack) {
  // Every retry that fails shows the shell's page again: the script waits
  // for the first load of the application itself.
  DriveSession session({.url = start,
                        .script = bridge_works,
                        .serve = site.path(),
                        .extra_args = {"--serve-down", "--retry-pauses", "50,100", "--count-loads-of", start},
                        .control = true});
  // A retry by the timer has failed as well: one line each.
  ASSERT_FALSE(session.wait_for(is_event("stderr")).is_null());
  ASSERT_FALSE(session.wait_for(is_event("stderr")).is_null()) << session.so_far().dump();
  session.send("serve up");
  const json result = session.wait_for(is_event("result"));
  const auto run = session.finish();
  EXPECT_EQ(result["value"], json::array({start, "App", true})) << run.dump();
  for (const auto& line : lines(run)) EXPECT_TRUE(line.starts_with("veltrano: cannot reach " + start)) << line;
  EXPECT_TRUE(run.of("control").size() == 2) << "no network change was needed: " << run.dump();
}

TEST_F(Recovery, ATlsFailureOffersNoWayAround) {
  // The driver's server has a throw-away certificate, which the shell
  // itself refuses.
  auto run = drive({.url = start,
                    .script = look,
                    .serve = site.path(),
                    .extra_args = {"--strict-tls", "--retry-pauses", "600000"}});
  const json page = run.result();
  EXPECT_EQ(page["href"], shell_page) << run.dump();
  EXPECT_EQ(page["sentence"], "Veltrano can't reach veltrano.com. Check your connection.");
  EXPECT_TRUE(page["detail"].get<std::string>().starts_with("The site's certificate was not accepted: "))
      << page["detail"];
  EXPECT_EQ(page["links"], 1) << "only Try again";
  EXPECT_EQ(page["bridge"], no_bridge);
  ASSERT_EQ(lines(run).size(), 1u) << run.dump();
}

TEST_F(Recovery, AnHttpErrorStatusIsTheApplicationsOwnPage) {
  auto run = drive({.url = "https://veltrano.com/missing",
                    .script = "return [location.href, document.body.innerText.trim()];",
                    .serve = site.path()});
  EXPECT_EQ(run.result(), json::array({"https://veltrano.com/missing", "404 Not Found: /missing"})) << run.dump();
  EXPECT_TRUE(run.of("stderr").empty()) << run.dump();
}

TEST_F(Recovery, AKilledWebProcessIsReloadedWithAWorkingBridge) {
  DriveSession session({.url = start, .script = bridge_works, .after_load = 2, .serve = site.path(),
                        .control = true});
  ASSERT_FALSE(session.wait_for(finished_load(start)).is_null()) << session.so_far().dump();
  kill_web_processes(session.pid());
  const json result = session.wait_for(is_event("result"));
  const auto run = session.finish();
  EXPECT_EQ(result["value"], json::array({start, "App", true})) << run.dump();
  EXPECT_EQ(lines(run),
            std::vector<std::string>{"veltrano: the web content process crashed; reloading https://veltrano.com/app/"});
}

TEST_F(Recovery, KilledTwiceQuicklyShowsTheShellsPageWithReload) {
  // On the shell's page the script reads it, then presses Reload.
  DriveSession session({.url = start,
                        .script = look.substr(0, look.rfind("return")) +
                                  "setTimeout(() => action.click(), 0);" + look.substr(look.rfind("return")),
                        .after_load = 3,
                        .serve = site.path(),
                        .control = true});
  ASSERT_FALSE(session.wait_for(finished_load(start)).is_null()) << session.so_far().dump();
  kill_web_processes(session.pid());
  ASSERT_FALSE(session.wait_for(finished_load(start)).is_null()) << session.so_far().dump();
  kill_web_processes(session.pid());
  const json result = session.wait_for(is_event("result"));
  // Reload brings the page back.
  const json back = session.wait_for(finished_load(start));
  const auto run = session.finish();

  const json page = result["value"];
  EXPECT_EQ(page["href"], shell_page) << run.dump();
  EXPECT_EQ(page["sentence"], "The page stopped unexpectedly.");
  EXPECT_EQ(page["detail"], "The web content process crashed.");
  EXPECT_EQ(page["action"], "Reload");
  EXPECT_EQ(page["target"], start);
  EXPECT_EQ(page["bridge"], no_bridge);
  EXPECT_FALSE(back.is_null()) << run.dump();
  EXPECT_EQ(lines(run), (std::vector<std::string>{
                            "veltrano: the web content process crashed; reloading https://veltrano.com/app/",
                            "veltrano: the web content process crashed again soon after the last time; not "
                            "reloading https://veltrano.com/app/"}));
}

// The engine commits the redirect's empty response before it refuses to
// follow it (as a "restricted network port"), so the page it came from has
// to be brought back.
TEST_F(Recovery, ARedirectToAnAddressThatIsNoWebPageLeavesAUsablePageAndOneLine) {
  site.write("_redirects", "/to-data 302 data:text/html,gone\n");
  // From a page on screen: that page comes back.
  DriveSession from_page({.url = start,
                          .script = "location.href = '/to-data'; return 1;",
                          .until = {"never"},
                          .serve = site.path(),
                          .control = true});
  const json line = from_page.wait_for(is_event("stderr"));
  EXPECT_TRUE(line.value("line", "").starts_with("veltrano: cannot show data:text/html,gone")) << line;
  ASSERT_FALSE(from_page.wait_for(finished_load(start)).is_null()) << from_page.so_far().dump();
  from_page.send("script " + site.write("read.js", "return [location.href, document.title];").string());
  const json back = from_page.wait_for(is_event("result"));
  const auto run = from_page.finish();
  EXPECT_EQ(back["value"], json::array({start, "App"})) << run.dump();
  EXPECT_EQ(lines(run).size(), 1u) << run.dump();

  // As the first load, with nothing on screen: the shell's page offers the
  // address that was asked for, and does not retry it by itself.
  const std::string asked = "https://veltrano.com/to-data";
  auto first = drive({.url = asked, .script = look, .serve = site.path()});
  const json page = first.result();
  EXPECT_EQ(page["href"], shell_page) << first.dump();
  EXPECT_EQ(page["sentence"], "Veltrano can't show the page at veltrano.com.");
  EXPECT_EQ(page["action"], "Try again");
  EXPECT_EQ(page["target"], asked);
  EXPECT_EQ(page["bridge"], no_bridge);
  ASSERT_EQ(lines(first).size(), 1u) << first.dump();
  EXPECT_TRUE(lines(first)[0].starts_with("veltrano: cannot show data:text/html,gone")) << first.dump();
}

TEST_F(Recovery, APageThatAllocatesWithoutEndIsEndedAtTheLimitAndReloaded) {
  // 16 MB more every 50 ms, each byte touched; at most 3 GB, so that a
  // limit that does not hold fails the test rather than the machine. Once
  // reloaded, the page behaves.
  site.write("hungry/index.html", R"(<!doctype html><title>Hungry</title><script>
const kept = [];
if (!localStorage.getItem('ate')) {
  localStorage.setItem('ate', 'yes');
  const timer = setInterval(() => {
    if (kept.length >= 192) return clearInterval(timer);
    const block = new Uint8Array(16 << 20);
    block.fill(1);
    kept.push(block);
  }, 50);
}
</script>)");
  const std::string hungry = "https://veltrano.com/hungry/";
  DriveSession session({.url = hungry,
                        .until = {"never"},
                        .serve = site.path(),
                        .extra_args = {"--memory-limit", "400"},
                        .timeout_seconds = 120,
                        .control = true});
  const json line = session.wait_for(is_event("stderr"), std::chrono::seconds(120));
  EXPECT_EQ(line.value("line", ""),
            "veltrano: the web content process went over its memory limit; reloading " + hungry)
      << session.so_far().dump();
  // The reload brings the page back.
  EXPECT_FALSE(session.wait_for(finished_load(hungry)).is_null()) << session.so_far().dump();
  // Ended by command, which works under either display.
  session.send("quit");
  EXPECT_EQ(session.finish().status, 0);
}

}  // namespace
}  // namespace veltrano::e2e
