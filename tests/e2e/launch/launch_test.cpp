// Addresses from outside the window: given to the shell on its command line
// at a cold start, or by a second launch to the running instance, which
// comes forward with the launcher's permission to take the focus. Runs in an
// X session and in a Wayland one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "e2e/support/driver.h"
#include "e2e/support/process.h"
#include "e2e/support/session.h"
#include "e2e/support/x11.h"

namespace veltrano::e2e {
namespace {

using nlohmann::json;

const std::string start = "https://veltrano.com/app/";
const std::string page = "<!doctype html><title>Page</title><p>page</p>";

class Launch : public ::testing::Test {
 protected:
  TempDir site;
  void SetUp() override {
    site.write("app/index.html", page);
    site.write("page2/index.html", page);
  }
};

std::vector<std::string> opened(const DriveResult& run) {
  std::vector<std::string> addresses;
  for (const auto& e : run.of("open")) addresses.push_back(e["address"]);
  return addresses;
}

TEST_F(Launch, AHomeOrApplicationAddressAtAColdStartIsTheFirstPage) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://veltrano.com/page2/", "https://veltrano.com/page2/"},
      {"veltrano://page2/?from=mail#top", "https://veltrano.com/page2/?from=mail#top"},
  };
  for (const auto& [argument, shown] : cases) {
    auto run = drive({.url = start,
                      .script = "return location.href;",
                      .serve = site.path(),
                      .extra_args = {"--argument", "--some-flag", "--argument", argument}});
    EXPECT_EQ(run.result(), shown) << run.dump();
    for (const auto& load : run.of("load")) EXPECT_NE(load["url"], start) << "the start page never loads";
    EXPECT_TRUE(run.of("stderr").empty()) << run.dump();
  }
}

TEST_F(Launch, AForeignAddressGoesToTheBrowserAndNoWindowOpens) {
  auto run = drive({.url = start, .page = page, .extra_args = {"--argument", "https://example.org/read"}});
  EXPECT_EQ(opened(run), std::vector<std::string>{"https://example.org/read"}) << run.dump();
  EXPECT_TRUE(run.of("load").empty()) << run.dump();
  EXPECT_EQ(run.status, 0) << run.dump();
}

TEST_F(Launch, ARefusedAddressIsOneLineAndTheStartPageOpensAsUsual) {
  auto run = drive({.url = start,
                    .script = "return location.href;",
                    .serve = site.path(),
                    .extra_args = {"--argument", "veltrano://user@evil.example/"}});
  EXPECT_EQ(run.result(), start) << run.dump();
  const auto lines = run.of("stderr");
  ASSERT_EQ(lines.size(), 1u) << run.dump();
  EXPECT_EQ(lines[0]["line"],
            "veltrano: not opening \"veltrano://user@evil.example/\": it does not name a page of veltrano.com");
  EXPECT_TRUE(opened(run).empty());
}

TEST_F(Launch, ASecondLaunchHandsItsAddressToTheRunningInstanceWhichComesForward) {
  // The driver stands for the running application: the one instance on the
  // session bus, on the user's data store. The second launch is the real
  // program, of the same user: it finds the store in use, so the name's
  // holder is the running instance and no stranger.
  std::map<std::string, std::string> env;
  if (wayland_session()) env["WAYLAND_DEBUG"] = "client";
  TempDir home;
  DriveSession running({.url = start,
                        .serve = site.path(),
                        .home = home.path(),
                        .extra_args = {"--single-instance"},
                        .env = env,
                        .timeout_seconds = 120,
                        .control = true});
  ASSERT_FALSE(running.wait_for(finished_load(start)).is_null()) << running.so_far().dump();
  std::optional<std::string> window;
  if (!wayland_session()) {
    window = find_window(running.pid());
    ASSERT_TRUE(window);
  }
  running.send("minimize");
  ASSERT_FALSE(running.wait_for(is_event("control")).is_null());
  if (window) ASSERT_TRUE(wait_for([&] { return is_minimized(*window); }));

  // What a launcher gives the program it starts: an X startup id, or a
  // Wayland activation token.
  const std::string token = "launcher-hand-over-1";
  auto launch_env = clean_home_environment(home.path());
  launch_env[wayland_session() ? "XDG_ACTIVATION_TOKEN" : "DESKTOP_STARTUP_ID"] = token;
  Process second({shell_path().string(), "veltrano://page2/?from=chat"}, launch_env);
  EXPECT_EQ(second.wait(60s), 0);
  EXPECT_EQ(second.error_output(), "");

  EXPECT_FALSE(running.wait_for(finished_load("https://veltrano.com/page2/?from=chat"), std::chrono::seconds(60))
                   .is_null())
      << running.so_far().dump();
  if (window) {
    EXPECT_TRUE(wait_for([&] { return !is_minimized(*window); })) << "restored";
    EXPECT_TRUE(wait_for([&] {
      const std::string active = active_window();
      return !active.empty() && std::stoul(active) == std::stoul(*window);
    })) << "and active";
    // The window manager was given the launcher's token with the window.
    EXPECT_EQ(window_property(*window, "_NET_STARTUP_ID"), "_NET_STARTUP_ID(UTF8_STRING) = \"" + token + "\"\n");
  } else {
    EXPECT_TRUE(wait_for([&] { return activated_with_token(running.error_output(), token); }, 30))
        << "the window was presented with the launcher's token";
    EXPECT_TRUE(set_app_id(running.error_output(), "com.veltrano.desktop"));
  }
  const DriveResult run = running.finish();
  EXPECT_EQ(run.status, 0) << run.dump();
  EXPECT_TRUE(run.of("stderr").empty()) << run.dump();
}

TEST(ForgetPermissions, TheRememberedAnswersGoAndTheProgramEndsSayingSo) {
  TempDir home;
  struct Case {
    const char* state_home;  // "": the default folder
    std::filesystem::path file;
  };
  const Case cases[] = {
      {"", home.path() / ".local/state/veltrano-desktop/permissions.ini"},
      {"state", home.path() / "state/veltrano-desktop/permissions.ini"},
  };
  for (const Case& c : cases) {
    auto env = clean_home_environment(home.path());
    env["XDG_STATE_HOME"] = *c.state_home ? (home.path() / c.state_home).string() : "";
    std::filesystem::create_directories(c.file.parent_path());
    std::ofstream(c.file) << "[camera]\nanswer=allow\n";
    const std::string beside = (c.file.parent_path() / "window.ini").string();
    std::ofstream(beside) << "kept\n";
    for (const char* said : {"Forgot the answers given to Veltrano's permission requests; it will ask again.",
                             "Veltrano remembers no answers to permission requests."}) {
      Process shell({shell_path().string(), "--forget-permissions"}, env);
      EXPECT_EQ(shell.read_line(), said) << c.file;
      EXPECT_EQ(shell.wait(), 0);
      EXPECT_EQ(shell.error_output(), "");
      EXPECT_FALSE(std::filesystem::exists(c.file));
      EXPECT_TRUE(std::filesystem::exists(beside)) << "only the answers go";
    }
  }
}

}  // namespace
}  // namespace veltrano::e2e
