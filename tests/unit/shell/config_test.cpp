#include <gtest/gtest.h>

#include <algorithm>

#include "shell/build_config.h"
#include "shell/context.h"
#include "shell/launch_address.h"
#include "shell/semver.h"

namespace veltrano {
namespace {

TEST(Config, DeploymentValuesFollowTheHomeDomain) {
  EXPECT_EQ(config::start_url("veltrano.com"), "https://veltrano.com/app");
  EXPECT_EQ(config::frontend_address("veltrano.com"), "https://app.veltrano.com/");
  EXPECT_EQ(config::application_identifier("veltrano.com"), "com.veltrano.desktop");
  EXPECT_EQ(config::application_identifier("a.b"), "b.a.desktop");
  EXPECT_EQ(config::application_identifier("shop.example.co.uk"), "uk.co.example.shop.desktop");
}

TEST(Config, IdentifierNamesTheInstalledFiles) {
  // The desktop entry, icons and AppStream file take their names from the
  // build's own computation of the identifier.
  EXPECT_EQ(config::application_config().identifier, VELTRANO_APPLICATION_ID);
  // The entry declares the scheme the program maps.
  EXPECT_EQ(application_scheme(build::home_domain), VELTRANO_URL_SCHEME);
}

TEST(Config, ShippedApplicationConfig) {
  const auto c = config::application_config();
  EXPECT_EQ(c.product_name, "Veltrano");
  EXPECT_EQ(c.version, "1.0.0");
  EXPECT_EQ(c.identifier, "com.veltrano.desktop");
  EXPECT_FALSE(c.main_binary_name);
  EXPECT_TRUE(c.global_page_interface);
  EXPECT_FALSE(c.freeze_prototype);
  EXPECT_FALSE(c.macos_private_api);
  EXPECT_EQ(c.frontend_address, "https://app.veltrano.com/");
  EXPECT_EQ(c.development_address, c.frontend_address);
  EXPECT_EQ(c.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                               "icons/icon.icns", "icons/icon.ico"}));
  ASSERT_EQ(c.windows.size(), 1u);
}

TEST(Config, MainWindowEntry) {
  const auto w = config::application_config().windows.at(0);
  config::WindowConfig expected;
  expected.window.label = "main";
  expected.create = false;
  expected.window.url = "https://veltrano.com/app";
  expected.window.title = "Veltrano";
  expected.window.width = 1280;
  expected.window.height = 800;
  expected.window.min_width = 900;
  expected.window.min_height = 600;
  expected.window.center = true;
  expected.title_bar_style = "Visible";
  expected.scroll_bar_style = "Default";
  // Every other key keeps its default: no maximum size or position, no
  // inspector, no zoom keys, persistent storage, scripts on, standard frame.
  EXPECT_EQ(w, expected);
  const auto& o = w.window;
  EXPECT_TRUE(o.resizable && w.maximizable && w.minimizable && o.closable && o.focus && o.focusable && o.visible &&
              o.decorations && w.shadow && w.drag_drop_enabled && w.allow_link_preview && w.general_autofill_enabled &&
              o.javascript);
  EXPECT_FALSE(o.fullscreen || o.maximized || w.transparent || o.always_on_top || w.incognito ||
               w.zoom_hotkeys_enabled || w.accept_first_mouse || w.content_protected || o.developer_tools);
  EXPECT_FALSE(o.user_agent.has_value() || w.proxy_url.has_value() || o.max_width.has_value() || o.x.has_value());
}

TEST(Context, BuiltFromTheShippedConfiguration) {
  auto context = build_context();
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->package.name, "Veltrano");
  EXPECT_EQ(context->package.authors, "Veltrano");
  EXPECT_EQ(context->package.package_name, "veltrano-desktop");
  EXPECT_NE(context->package.description.find("https://app.veltrano.com/"), std::string::npos);
  EXPECT_EQ(context->frontend_location.href(), "https://app.veltrano.com/");
  EXPECT_EQ(context->recovery, RecoveryTimings{});
}

TEST(Context, UnparsableTextsFailTheBuild) {
  struct Case {
    const char* name;
    std::function<void(config::ApplicationConfig&, config::PackageInfo&)> change;
    std::string error_start;
  };
  const Case cases[] = {
      {"start URL", [](auto& c, auto&) { c.windows[0].window.url = "not a url"; }, "invalid start URL `not a url`: "},
      {"front-end", [](auto& c, auto&) { c.frontend_address = "https://exa mple.com/"; },
       "invalid front-end address `https://exa mple.com/`: "},
      {"development", [](auto& c, auto&) { c.development_address = "https://:0/"; },
       "invalid development address `https://:0/`: "},
      {"version", [](auto&, auto& p) { p.version = "1.0"; }, "invalid version `1.0`: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = config::application_config();
    auto package = config::package_info();
    c.change(config, package);
    auto built = build_context(config, package);
    ASSERT_FALSE(built);
    EXPECT_TRUE(built.error().starts_with(c.error_start)) << built.error();
  }
}

TEST(SemanticVersion, ParsesAndRefuses) {
  EXPECT_EQ(parse_semantic_version("1.0.0"), (SemanticVersion{1, 0, 0, "", ""}));
  EXPECT_EQ(parse_semantic_version("10.20.30-rc.1+build.5"), (SemanticVersion{10, 20, 30, "rc.1", "build.5"}));
  for (const char* bad : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.x", "1.0.0-", "1.0.0+", "1..0", "-1.0.0"}) {
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
  }
}

}  // namespace
}  // namespace veltrano
