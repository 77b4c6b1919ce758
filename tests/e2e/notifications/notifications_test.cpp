// Web notifications from a page in the real shell, down to the desktop's
// notification server: a test server owns the notification name on a private
// session bus and prints every call it receives.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>

#include "e2e/support/driver.h"
#include "e2e/support/private_bus.h"
#include "e2e/support/process.h"
#include "e2e/support/session.h"
#include "e2e/support/x11.h"

namespace veltrano::e2e {
namespace {

using nlohmann::json;

const std::string page = "<!doctype html><title>Notifications</title><p>page</p>";

class NotificationServer {
 public:
  NotificationServer(const std::string& address, std::vector<std::string> flags)
      : process_(arguments(address, std::move(flags)), {}) {}

  bool ready() {
    const auto line = process_.read_line();
    return line && json::parse(*line, nullptr, false).value("event", "") == "ready";
  }
  // Waits for the next Notify call; null when none comes in time.
  json next_notify() { return next_with("method", "Notify"); }
  // Waits for the next line whose `key` is `value`; null when none comes.
  json next_with(const std::string& key, const std::string& value) {
    while (const auto line = process_.read_line()) {
      auto call = json::parse(*line, nullptr, false);
      if (call.is_object() && call.value(key, "") == value) return call;
    }
    return nullptr;
  }
  // Stops the server and returns the Notify calls it printed that were not
  // read yet.
  std::vector<json> stop() {
    process_.signal(SIGTERM);
    std::vector<json> calls;
    while (const auto line = process_.read_line()) {
      auto call = json::parse(*line, nullptr, false);
      if (call.is_object() && call.value("method", "") == "Notify") calls.push_back(call);
    }
    process_.wait();
    return calls;
  }

 private:
  static std::vector<std::string> arguments(const std::string& address, std::vector<std::string> flags) {
    std::vector<std::string> argv{build_path("tools/notification-server/veltrano-notification-server").string(),
                                  "--address=" + address};
    argv.insert(argv.end(), flags.begin(), flags.end());
    return argv;
  }
  Process process_;
};

// The page is served from a folder so that the page can wait for the test:
// the test writes "seen" there once the server has the notification, and the
// shell stays up until then (leaving earlier would cancel calls in flight).
class Notifications : public ::testing::Test {
 protected:
  // The page's part of the hand-shake: wait until the test has written
  // `name` into the site.
  static std::string wait_for_file(const std::string& name) {
    return "while (!(await fetch('/" + name + "', {cache: 'no-store'})).ok)"
           "  await new Promise(r => setTimeout(r, 20));";
  }

  // A session bus of the test's own, so that every test's server owns the
  // name afresh; the shell finds it through the environment it inherits.
  PrivateBus bus{true};
  TempDir site;

  void SetUp() override {
    ASSERT_TRUE(bus.started());
    site.write("app/index.html", page);
  }

  // Runs `script` in the page; once the shell has handed a notification to
  // the desktop, waits for the server to receive it, lets the page end, and
  // returns the run with every Notify call the server received.
  struct Outcome {
    DriveResult run;
    std::vector<json> calls;
  };
  Outcome send(const std::string& script, std::vector<std::string> server_flags = {},
               std::map<std::string, std::string> env = {}) {
    NotificationServer server(bus.address(), std::move(server_flags));
    EXPECT_TRUE(server.ready());
    auto running = std::async(std::launch::async, [&] {
      return drive({.url = "https://veltrano.com/app/",
                    .script = script,
                    .until = {"notification"},
                    .then_script = wait_for_file("seen") + "return 'seen';",
                    .serve = site.path(),
                    .env = env});
    });
    Outcome outcome;
    const json first = server.next_notify();
    if (!first.is_null()) outcome.calls.push_back(first);
    site.write("seen", "yes");
    outcome.run = running.get();
    for (auto& call : server.stop()) outcome.calls.push_back(std::move(call));
    return outcome;
  }
};

TEST_F(Notifications, ATitleAloneMakesOneCallWithAnEmptyBody) {
  auto [run, calls] = send("new Notification('Hi'); return 1;");
  ASSERT_EQ(calls.size(), 1u) << run.dump();
  EXPECT_EQ(calls[0]["summary"], "Hi");
  EXPECT_EQ(calls[0]["body"], "");
  const auto shown = run.of("notification");
  ASSERT_EQ(shown.size(), 1u) << run.dump();
  EXPECT_EQ(shown[0], (json{{"event", "notification"}, {"title", "Hi"}, {"body", ""}, {"sound", nullptr}}));
}

TEST_F(Notifications, BodyIsSentIconAndTagAreNot) {
  auto [run, calls] = send(
      "const o = {body: 'Lunch is ready', icon: 'https://veltrano.com/i.png', tag: 't1'};"
      "new Notification('Hi', o);"
      "return [o.title, Object.isFrozen(o)];");
  EXPECT_EQ(run.of("result").at(0)["value"], json::array({"Hi", true})) << run.dump();
  ASSERT_EQ(calls.size(), 1u) << run.dump();
  EXPECT_EQ(calls[0]["summary"], "Hi");
  EXPECT_EQ(calls[0]["body"], "Lunch is ready");
  EXPECT_EQ(calls[0]["app_icon"], "");
  EXPECT_FALSE(calls[0]["hints"].contains("image-path")) << calls[0];
}

TEST_F(Notifications, MarkupInTheBodyIsEscapedForAServerThatReadsMarkup) {
  auto [run, calls] = send("new Notification('Hi', {body: '<b>A & B</b>'}); return 1;", {"--body-markup"});
  ASSERT_EQ(calls.size(), 1u) << run.dump();
  EXPECT_EQ(calls[0]["body"], "&lt;b&gt;A &amp; B&lt;/b&gt;");
}

TEST_F(Notifications, AnInstalledDesktopEntryIsNamed) {
  TempDir prefix;
  const auto share = staged_install(prefix.path());
  ASSERT_TRUE(share);
  auto installed = send("new Notification('Hi'); return 1;", {}, {{"XDG_DATA_DIRS", share->string() + ":/usr/share"}});
  ASSERT_EQ(installed.calls.size(), 1u) << installed.run.dump();
  EXPECT_EQ(installed.calls[0]["hints"]["desktop-entry"], "com.veltrano.desktop") << installed.calls[0];
  // Its icon too, for servers that never read the entry.
  EXPECT_EQ(installed.calls[0]["app_icon"], "com.veltrano.desktop") << installed.calls[0];
}

TEST_F(Notifications, WithoutAnInstalledEntryNoneIsNamed) {
  auto bare = send("new Notification('Hi'); return 1;", {}, {{"XDG_DATA_DIRS", "/usr/share"}});
  ASSERT_EQ(bare.calls.size(), 1u) << bare.run.dump();
  EXPECT_FALSE(bare.calls[0]["hints"].contains("desktop-entry")) << bare.calls[0];
}

TEST_F(Notifications, ReusingAFrozenOptionsObjectThrowsBeforeAnythingIsSent) {
  // The second construction fails on the frozen object; only the first
  // notification reaches the server.
  auto [run, calls] = send(
      "const o = {body: 'b'}; new Notification('one', o);"
      "try { new Notification('two', o); return 'no error'; } catch (e) { return e instanceof TypeError; }");
  EXPECT_EQ(run.of("result").at(0)["value"], true) << run.dump();
  ASSERT_EQ(calls.size(), 1u) << run.dump();
  EXPECT_EQ(calls[0]["summary"], "one");
}

TEST_F(Notifications, NoTitleFallsBackToTheProductNameAndTheGlobalApiSendsToo) {
  auto [run, calls] = send(
      "const made = Notification(); return [made === undefined, typeof __SHELL__.notification.sendNotification];");
  EXPECT_EQ(run.of("result").at(0)["value"], json::array({true, "function"})) << run.dump();
  ASSERT_EQ(calls.size(), 1u) << run.dump();
  EXPECT_EQ(calls[0]["summary"], "Veltrano");
}

TEST_F(Notifications, SendNotificationWithAScheduleShowsAtOnce) {
  auto [run, calls] = send(
      "const n = __SHELL__.notification;"
      "n.sendNotification({title: 'Later', body: 'soon', schedule: n.Schedule.at(new Date(Date.now() + 60000))});"
      "return 1;");
  ASSERT_EQ(calls.size(), 1u) << run.dump();
  EXPECT_EQ(calls[0]["summary"], "Later");
  EXPECT_EQ(calls[0]["body"], "soon");
}

TEST_F(Notifications, IllFormedAndDeceptiveTextIsRepairedAndRemovedNotRefused) {
  // JSON.stringify writes the lone surrogates as "\\ud800" escapes.
  auto [run, calls] = send(
      "return await __SHELL_INTERNALS__.invoke('plugin:notification|notify',"
      "  {options: {title: 'a\\ud800b', body: '\\u202Eevil\\u0007\\udc00\\nnext'}});");
  EXPECT_EQ(run.of("result").at(0)["value"], nullptr) << run.dump();
  ASSERT_EQ(calls.size(), 1u) << run.dump();
  EXPECT_EQ(calls[0]["summary"], "a\uFFFDb");
  EXPECT_EQ(calls[0]["body"], "evil\uFFFD\nnext");
}

// Counts the threads of process `pid` now.
std::size_t thread_count(pid_t pid) {
  const std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task");
  return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

TEST_F(Notifications, AFloodToAServerThatNeverAnswersHoldsAFixedNumberOfThreads) {
  // Every delivery stays pending for its two seconds while the flood goes
  // on; the threads of the process are counted all the while.
  constexpr int count = 5000;
  NotificationServer server(bus.address(), {"--never-reply"});
  ASSERT_TRUE(server.ready());
  DriveSession running({.url = "https://veltrano.com/app/",
                        .script = wait_for_file("go") +
                                  "const calls = [];"
                                  "for (let i = 0; i < " + std::to_string(count) + "; ++i)"
                                  "  calls.push(__SHELL_INTERNALS__.invoke('plugin:notification|notify',"
                                  "    {options: {title: 'n' + i}}));"
                                  "const answers = await Promise.all(calls);"
                                  "return answers.filter(a => a === null).length;",
                        .until = {"result"},
                        .then_script = wait_for_file("seen") + "return 'seen';",
                        .serve = site.path(),
                        .timeout_seconds = 120});
  const pid_t pid = running.pid();
  auto finished = std::async(std::launch::async, [&] { return running.finish(); });
  ASSERT_TRUE(find_window(pid).has_value());
  const std::size_t at_rest = thread_count(pid);
  site.write("go", "yes");

  std::size_t most = at_rest;
  int received = 0;
  for (; received < count; ++received) {
    if (server.next_notify().is_null()) break;
    if (received % 100 == 0) most = std::max(most, thread_count(pid));
  }
  most = std::max(most, thread_count(pid));
  site.write("seen", "yes");
  const DriveResult run = finished.get();

  EXPECT_EQ(received, count);
  ASSERT_EQ(run.of("result").size(), 2u) << run.dump().substr(0, 2000);
  EXPECT_EQ(run.of("result")[0]["value"], count) << "every call answered";
  EXPECT_EQ(run.status, 0);
  // A thread per waiting delivery would add thousands here.
  EXPECT_LE(most, at_rest + 8) << "at rest " << at_rest;
  EXPECT_LE(most, 64u);
}

TEST_F(Notifications, AClickOnANotificationBringsTheMinimisedWindowBackWithTheClicksToken) {
  NotificationServer server(bus.address(), {"--activate"});
  ASSERT_TRUE(server.ready());
  // Under Wayland the X tools are not there: the driver minimises its window
  // itself, and the protocol log shows what the window asked of the
  // compositor.
  const bool wayland = wayland_session();
  DriveSession running({.url = "https://veltrano.com/app/",
                        .script = wait_for_file("minimised") + "new Notification('Back'); return 1;",
                        .until = {"notification"},
                        .then_script = wait_for_file("seen") + "return 'seen';",
                        .serve = site.path(),
                        .env = wayland ? std::map<std::string, std::string>{{"WAYLAND_DEBUG", "client"}}
                                       : std::map<std::string, std::string>{},
                        .control = wayland});
  std::optional<std::string> window;
  if (wayland) {
    ASSERT_FALSE(running.wait_for(finished_load("https://veltrano.com/app/")).is_null());
    running.send("minimize");
    ASSERT_FALSE(running.wait_for(is_event("control")).is_null());
  } else {
    window = find_window(running.pid());
    ASSERT_TRUE(window.has_value());
    minimize_window(*window);
    ASSERT_TRUE(wait_for([&] { return is_minimized(*window); }));
  }
  site.write("minimised", "yes");

  const json token = server.next_with("signal", "ActivationToken");
  ASSERT_FALSE(token.is_null());
  EXPECT_FALSE(server.next_with("signal", "ActionInvoked").is_null());
  if (wayland) {
    const std::string clicked = token["token"];
    EXPECT_TRUE(wait_for([&] { return activated_with_token(running.error_output(), clicked); }, 30))
        << "the window asked to be activated with the click's token";
  } else {
    EXPECT_TRUE(wait_for([&] { return !is_minimized(*window); })) << "restored";
    EXPECT_TRUE(wait_for([&] {
      const std::string active = active_window();
      return !active.empty() && std::stoul(active) == std::stoul(*window);
    })) << "and active";
    // The window manager was given the click's token with the window.
    EXPECT_EQ(window_property(*window, "_NET_STARTUP_ID"),
              "_NET_STARTUP_ID(UTF8_STRING) = \"" + token["token"].get<std::string>() + "\"\n");
  }
  // The click ends the notification, and that is all the shell does with it.
  EXPECT_FALSE(server.next_with("method", "CloseNotification").is_null());
  site.write("seen", "yes");
  const DriveResult run = running.finish();
  EXPECT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.of("notification").size(), 1u) << run.dump();
}

TEST_F(Notifications, ANotificationWhileTheUserIsElsewhereMarksTheWindowUntilItHasTheFocus) {
  NotificationServer server(bus.address(), {});
  ASSERT_TRUE(server.ready());
  DriveSession running({.url = "https://veltrano.com/app/",
                        .script = wait_for_file("minimised") + "new Notification('While away'); return 1;",
                        .until = {"notification"},
                        .then_script = wait_for_file("seen") + "return 'seen';",
                        .serve = site.path()});
  const auto window = find_window(running.pid());
  ASSERT_TRUE(window.has_value());
  EXPECT_FALSE(wants_attention(*window)) << "not before a notification";
  minimize_window(*window);
  ASSERT_TRUE(wait_for([&] { return is_minimized(*window); }));
  site.write("minimised", "yes");
  ASSERT_FALSE(server.next_notify().is_null());
  EXPECT_TRUE(wait_for([&] { return wants_attention(*window); })) << window_property(*window, "WM_HINTS");
  // The user comes back to the window.
  activate_window(*window);
  EXPECT_TRUE(wait_for([&] { return !wants_attention(*window); })) << window_property(*window, "WM_HINTS");
  site.write("seen", "yes");
  const DriveResult run = running.finish();
  EXPECT_EQ(run.status, 0) << run.dump();
}

TEST_F(Notifications, TheShellOutlivesItsSessionBus) {
  NotificationServer server(bus.address(), {});
  ASSERT_TRUE(server.ready());
  DriveSession running({.url = "https://veltrano.com/app/",
                        .script = "new Notification('before'); return 1;",
                        // The shell reports the bus gone; then the page goes on.
                        .until = {"stderr"},
                        .then_script = "new Notification('after');"
                                       "return [await __SHELL_INTERNALS__.invoke("
                                       "  'plugin:notification|is_permission_granted'), location.href];",
                        .serve = site.path(),
                        // NOTE: WebKit's network process reads the desktop's
                        // proxy settings over the session bus, and GIO ends it
                        // when the bus goes; a bridge call in flight at that
                        // moment is never answered (WebKit starts a new
                        // network process for later ones). The driver has its
                        // own proxy, so here the network process is kept off
                        // the bus and only the shell's own process meets the
                        // bus going away.
                        .env = {{"GIO_USE_PROXY_RESOLVER", "dummy"}}});
  ASSERT_FALSE(server.next_notify().is_null()) << "the shell is up and on the bus";
  bus.stop();
  const DriveResult run = running.finish();
  EXPECT_EQ(run.status, 0) << run.dump();
  const auto lines = run.of("stderr");
  ASSERT_EQ(lines.size(), 1u) << run.dump();
  EXPECT_EQ(lines[0]["line"], "veltrano: the session bus has closed; going on without desktop notifications");
  const auto results = run.of("result");
  ASSERT_EQ(results.size(), 2u) << run.dump();
  EXPECT_EQ(results[1]["value"], json::array({true, "https://veltrano.com/app/"}));
}

// Page behaviour that needs no notification server.
TEST(NotificationShim, PermissionStartsDefaultAndBecomesGranted) {
  // The page's first script reads the permission before any answer came.
  const std::string early_page =
      "<!doctype html><script>window.early = Notification.permission;</script><p>page</p>";
  auto run = drive({.page = early_page,
                    .script = "const wait = async () => { while (Notification.permission === 'default')"
                              "  await new Promise(r => setTimeout(r, 10)); };"
                              "await wait();"
                              "const answer = await Notification.requestPermission();"
                              "let error = null;"
                              "try { Notification.permission = 'denied'; } catch (e) { error = [e.constructor.name, e.message]; }"
                              "let redefined = true;"
                              "try { Object.defineProperty(Notification, 'permission', {value: 'x'}); }"
                              "catch (e) { redefined = false; }"
                              "return [window.early, answer, Notification.permission, error, redefined,"
                              "  Object.keys(Notification)];"});
  EXPECT_EQ(run.result(), json::array({"default", "granted", "granted", json::array({"Error", "Readonly property"}),
                                       false, json::array({"requestPermission", "permission"})}))
      << run.dump();
}

TEST(NotificationShim, GlobalApiAnswersAndRefusals) {
  auto run = drive({.page = page,
                    .script = "const n = __SHELL__.notification;"
                              "const outcome = async (p) => { try { return ['ok', await p]; }"
                              "  catch (e) { return ['rejected', e]; } };"
                              "return [await outcome(n.requestPermission()), await outcome(n.isPermissionGranted()),"
                              "  await outcome(n.cancel([1])), await outcome(n.onAction(() => {})),"
                              "  await outcome(n.channels()), n.Importance.High, n.Importance[4],"
                              "  n.Visibility[-1], n.ScheduleEvery.TwoWeeks,"
                              "  JSON.stringify(n.Schedule.every('day', 2)),"
                              "  Object.getOwnPropertyDescriptor(__SHELL__, 'notification').writable];"});
  EXPECT_EQ(run.result(),
            json::array({json::array({"ok", "granted"}), json::array({"ok", true}),
                         json::array({"rejected", "Command cancel not found"}),
                         json::array({"rejected", "Command register_listener not found"}),
                         json::array({"rejected", "Command plugin:notification|listChannels not allowed by ACL"}), 4,
                         "High", "Secret", "twoWeeks",
                         R"({"every":{"interval":"day","count":2,"allowWhileIdle":false}})", false}))
      << run.dump();
}

TEST(NotificationShim, APlainHttpHomePageNeverRunsToSendOne) {
  // A foreign domain never loads in the window at all, and neither does a
  // plain-http page of the home domain (which the grants, https only, would
  // refuse): the window loads the same address over https instead, and the
  // page that runs there is granted.
  TempDir site;
  site.write("app/index.html", page);
  auto run = drive({.url = "http://veltrano.com/app/",
                    .script = "try { await __SHELL_INTERNALS__.invoke('plugin:notification|is_permission_granted');"
                              "  return location.href; } catch (e) { return e; }",
                    .serve = site.path()});
  EXPECT_EQ(run.result(), "https://veltrano.com/app/") << run.dump();
  for (const auto& load : run.of("load")) EXPECT_EQ(load["url"], "https://veltrano.com/app/") << run.dump();
}

}  // namespace
}  // namespace veltrano::e2e
