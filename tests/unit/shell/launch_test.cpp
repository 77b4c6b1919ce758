// The command line: which argument is the address, where each address goes,
// and that an address of the application's own scheme can only ever name a
// page of the home domain.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "shell/launch.h"
#include "shell/launch_address.h"
#include "shell/launch_arguments.h"
#include "shell/startup.h"
#include "platform/testing/fake_platform.h"

namespace veltrano {
namespace {

constexpr std::string_view home = "veltrano.com";

TEST(LaunchArguments, TheFirstAbsoluteAddressAndTheForgetFlagAreReadTheRestIgnored) {
  struct Case {
    std::vector<std::string> args;
    LaunchArguments expected;
  };
  const Case cases[] = {
      {{}, {}},
      {{"--some-flag", "extra-arg"}, {}},
      {{"veltrano.com/page"}, {}},
      {{"https://veltrano.com/page2"}, {.forget_permissions = false, .address = "https://veltrano.com/page2"}},
      {{"-v", "veltrano://x/y", "https://example.org/"}, {.forget_permissions = false, .address = "veltrano://x/y"}},
      {{"--forget-permissions"}, {.forget_permissions = true, .address = {}}},
      {{"--url=https://x/", "mailto:a@b"}, {.forget_permissions = false, .address = "mailto:a@b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_launch_arguments(c.args), c.expected) << ::testing::PrintToString(c.args);
}

TEST(LaunchAddress, EachAddressGoesWhereItBelongs) {
  struct Case {
    std::string text;
    LaunchRoute route;
    std::string address;  // for the window and the browser
  };
  const Case cases[] = {
      {"https://veltrano.com/page2", LaunchRoute::window, "https://veltrano.com/page2"},
      {"https://app.veltrano.com/x?y#z", LaunchRoute::window, "https://app.veltrano.com/x?y#z"},
      {"http://veltrano.com/a", LaunchRoute::window, "https://veltrano.com/a"},
      {"  https://VELTRANO.com/a\n", LaunchRoute::window, "https://veltrano.com/a"},
      {"veltrano://x/y?z", LaunchRoute::window, "https://veltrano.com/x/y?z"},
      {"veltrano://inbox/42?view=full#reply", LaunchRoute::window, "https://veltrano.com/inbox/42?view=full#reply"},
      {"veltrano:///x/y", LaunchRoute::window, "https://veltrano.com/x/y"},
      {"veltrano://", LaunchRoute::window, "https://veltrano.com/"},
      {"https://example.org/read", LaunchRoute::browser, "https://example.org/read"},
      {"http://veltrano.com.evil.example/", LaunchRoute::browser, "http://veltrano.com.evil.example/"},
      {"https://xveltrano.com/", LaunchRoute::browser, "https://xveltrano.com/"},
      {"mailto:someone@example.org", LaunchRoute::refused, ""},
      {"file:///etc/passwd", LaunchRoute::refused, ""},
      {"javascript:alert(1)", LaunchRoute::refused, ""},
      {"data:text/html,hi", LaunchRoute::refused, ""},
      {"about:blank", LaunchRoute::refused, ""},
      {"ftp://veltrano.com/", LaunchRoute::refused, ""},
  };
  for (const Case& c : cases) {
    const LaunchAddress routed = route_launch_address(c.text, home);
    EXPECT_EQ(routed.route, c.route) << c.text << ": " << routed.refusal;
    if (c.route != LaunchRoute::refused) {
      EXPECT_EQ(routed.address, c.address) << c.text;
    }
  }
}

TEST(LaunchAddress, HostileApplicationAddressesNeverLeaveTheHomeDomain) {
  // Each either maps onto a page of the home domain over https, with
  // nothing else in its authority, or is refused with one line.
  const std::string long_path(20000, 'a');
  const std::vector<std::string> inputs = {
      "veltrano://user:pass@evil.example/x",
      "veltrano://evil.example@veltrano.com/",
      "veltrano://user@x/y",
      "veltrano://x:8080/y",
      "veltrano://evil.example/x",
      "veltrano:////evil.example/x",
      "veltrano://%2F%2Fevil.example/x",
      "veltrano://x/%2f%2fevil.example",
      "veltrano://x/a%2F..%2F..%2Fb",
      "veltrano://x/a%5c..%5Cb",
      "veltrano://x/a\\b",
      "veltrano://x\\evil.example/",
      "veltrano://../../etc/passwd",
      "veltrano://x/../../../y",
      "veltrano://%2e%2e/x",
      "veltrano://./x",
      "veltrano:evil.example",
      "veltrano:",
      "veltrano://x/y#@evil.example",
      "veltrano://x/?@evil.example:80/",
      "veltrano://[::1]/x",
      "veltrano://x/\t/evil.example",
      "veltrano://\x01x/y",
      "",
      "veltrano://x/" + long_path,
  };
  for (const std::string& input : inputs) {
    const LaunchAddress routed = route_launch_address(input, home);
    if (routed.route == LaunchRoute::refused) {
      EXPECT_TRUE(routed.refusal.starts_with("veltrano: not opening ")) << routed.refusal;
      EXPECT_EQ(routed.refusal.find('\n'), std::string::npos) << routed.refusal;
      EXPECT_LT(routed.refusal.size(), 400u) << routed.refusal;
      continue;
    }
    ASSERT_EQ(routed.route, LaunchRoute::window) << input;
    auto shown = url::parse(routed.address);
    ASSERT_TRUE(shown) << input;
    EXPECT_EQ(shown->scheme(), "https") << input;
    EXPECT_EQ(shown->hostname(), "veltrano.com") << input << " -> " << routed.address;
    EXPECT_EQ(shown->username(), "") << input;
    EXPECT_EQ(shown->password(), "") << input;
    EXPECT_EQ(shown->port(), "") << input;
    EXPECT_FALSE(shown->pathname().starts_with("//")) << input << " -> " << routed.address;
  }
  // The ones that cannot be read as a path of the home domain at all.
  for (const char* refused : {"veltrano://user:pass@evil.example/x", "veltrano://x:8080/y",
                                     "veltrano:////evil.example/x", "veltrano://%2F%2Fevil.example/x",
                                     "veltrano://x/a%5c..%5Cb", "veltrano://x/a\\b", "veltrano:evil.example", ""}) {
    EXPECT_EQ(route_launch_address(refused, home).route, LaunchRoute::refused) << refused;
  }
  EXPECT_EQ(route_launch_address("veltrano://x/" + long_path, home).refusal,
            "veltrano: not opening \"veltrano://x/" + std::string(187, 'a') + "...\": it is too long");
  EXPECT_EQ(route_launch_address("veltrano://x:1/y", home).refusal,
            "veltrano: not opening \"veltrano://x:1/y\": it does not name a page of veltrano.com");
  EXPECT_EQ(route_launch_address("file:///etc/passwd", home).refusal,
            "veltrano: not opening \"file:///etc/passwd\": only web addresses and veltrano: addresses are opened");
}

// The launch as run_shell acts on it, on the in-memory platform.
struct Launch {
  std::vector<std::string> errors, opened;
  platform::testing::FakePlatform platform;
  int status = -1;

  explicit Launch(std::vector<std::string> arguments) {
    Effects effects = system_effects();
    effects.write_error_line = [this](std::string_view l) { errors.emplace_back(l); };
    effects.open_address = [this](std::string_view a) -> std::expected<void, std::string> {
      opened.emplace_back(a);
      return {};
    };
    status = run_shell(platform, std::move(effects), std::nullopt, [] { return build_context(); }, arguments);
  }
};

TEST(Launch, AHomeAddressReplacesTheStartAddressAndIsHandedOverToARunningInstance) {
  Launch launch({"--some-flag", "veltrano://inbox/7?x#y"});
  EXPECT_EQ(launch.status, 0);
  ASSERT_EQ(launch.platform.app.windows.size(), 1u);
  EXPECT_EQ(launch.platform.app.windows[0].window.url, "https://veltrano.com/inbox/7?x#y");
  EXPECT_EQ(launch.platform.address, "https://veltrano.com/inbox/7?x#y");
  EXPECT_TRUE(launch.errors.empty());
}

TEST(Launch, OtherArgumentsLeaveTheStartAddress) {
  Launch launch({"--some-flag", "extra-arg"});
  ASSERT_EQ(launch.platform.app.windows.size(), 1u);
  EXPECT_EQ(launch.platform.app.windows[0].window.url, "https://veltrano.com/app");
  EXPECT_EQ(launch.platform.address, std::nullopt);
  EXPECT_TRUE(launch.errors.empty());
  EXPECT_TRUE(launch.opened.empty());
}

TEST(Launch, AForeignAddressGoesToTheBrowserAndNoWindowOpens) {
  Launch launch({"https://example.org/read"});
  EXPECT_EQ(launch.status, 0);
  EXPECT_EQ(launch.opened, std::vector<std::string>{"https://example.org/read"});
  EXPECT_EQ(launch.platform.runs, 0);
  EXPECT_TRUE(launch.errors.empty());
}

TEST(Launch, ARefusedAddressCostsOneLineAndTheLaunchGoesOn) {
  Launch launch({"file:///etc/passwd"});
  EXPECT_EQ(launch.status, 0);
  EXPECT_EQ(launch.errors, std::vector<std::string>{
                               "veltrano: not opening \"file:///etc/passwd\": only web addresses and veltrano: "
                               "addresses are opened"});
  ASSERT_EQ(launch.platform.app.windows.size(), 1u);
  EXPECT_EQ(launch.platform.app.windows[0].window.url, "https://veltrano.com/app");
  EXPECT_TRUE(launch.opened.empty());
}

TEST(Launch, TheRunningInstanceTakesOnlyHomePagesFromLaterLaunches) {
  Launch launch({});
  ASSERT_TRUE(launch.platform.on_open);
  EXPECT_EQ(launch.platform.on_open("veltrano://x/y?z"), "https://veltrano.com/x/y?z");
  EXPECT_EQ(launch.platform.on_open("https://app.veltrano.com/"), "https://app.veltrano.com/");
  EXPECT_EQ(launch.platform.on_open("https://example.org/"), std::nullopt);
  EXPECT_EQ(launch.opened, std::vector<std::string>{"https://example.org/"});
  EXPECT_EQ(launch.platform.on_open("veltrano://u@x/"), std::nullopt);
  EXPECT_EQ(launch.errors, std::vector<std::string>{
                               "veltrano: not opening \"veltrano://u@x/\": it does not name a page of veltrano.com"});
}

}  // namespace
}  // namespace veltrano
