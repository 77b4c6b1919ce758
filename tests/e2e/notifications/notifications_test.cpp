// Web notifications from a page in the real shell, down to the desktop's
// notification server: a test server owns the notification name on a private
// session bus and prints every call it receives.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>

#include "e2e/support/driver.h"
#include "e2e/support/private_bus.h"
#include "e2e/support/process.h"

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
  json next_notify() {
    while (const auto line = process_.read_line()) {
      auto call = json::parse(*line, nullptr, false);
      if (call.is_object() && call.value("method", "") == "Notify") return call;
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
                    .then_script = "while (!(await fetch('/seen', {cache: 'no-store'})).ok)"
                                   "  await new Promise(r => setTimeout(r, 20));"
                                   "return 'seen';",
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

TEST_F(Notifications, TheDesktopEntryIsNamedOnlyWhenItIsInstalled) {
  TempDir prefix;
  const auto share = staged_install(prefix.path());
  ASSERT_TRUE(share);
  auto installed = send("new Notification('Hi'); return 1;", {}, {{"XDG_DATA_DIRS", share->string() + ":/usr/share"}});
  ASSERT_EQ(installed.calls.size(), 1u) << installed.run.dump();
  EXPECT_EQ(installed.calls[0]["hints"]["desktop-entry"], "com.veltrano.desktop") << installed.calls[0];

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
