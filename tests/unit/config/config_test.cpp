#include <gtest/gtest.h>

#include <algorithm>

#include "lib/build_config.h"
#include "lib/context.h"
#include "lib/launch_address.h"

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
  expected.label = "main";
  expected.create = false;
  expected.url = "https://veltrano.com/app";
  expected.title = "Veltrano";
  expected.width = 1280;
  expected.height = 800;
  expected.min_width = 900;
  expected.min_height = 600;
  expected.center = true;
  expected.title_bar_style = "Visible";
  expected.scroll_bar_style = "Default";
  // Every other key keeps its default: no maximum size or position, no
  // inspector, no zoom keys, persistent storage, scripts on, standard frame.
  EXPECT_EQ(w, expected);
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable && w.focus && w.focusable && w.visible &&
              w.decorations && w.shadow && w.drag_drop_enabled && w.allow_link_preview && w.general_autofill_enabled);
  EXPECT_FALSE(w.fullscreen || w.maximized || w.transparent || w.always_on_top || w.incognito ||
               w.zoom_hotkeys_enabled || w.javascript_disabled || w.accept_first_mouse || w.content_protected);
  EXPECT_FALSE(w.devtools.has_value() || w.user_agent.has_value() || w.proxy_url.has_value() ||
               w.max_width.has_value() || w.x.has_value());
}

TEST(Context, BuiltFromTheShippedConfiguration) {
  auto context = build_context();
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->package.name, "Veltrano");
  EXPECT_EQ(context->package.authors, "Veltrano");
  EXPECT_EQ(context->package.package_name, "veltrano-desktop");
  EXPECT_NE(context->package.description.find("https://app.veltrano.com/"), std::string::npos);
  EXPECT_EQ(context->version, (SemanticVersion{1, 0, 0, "", ""}));
  EXPECT_EQ(context->start_url.href(), "https://veltrano.com/app");
  EXPECT_EQ(context->frontend_location.href(), "https://app.veltrano.com/");
  EXPECT_EQ(context->development_address, context->frontend_location);
  EXPECT_TRUE(context->assets.empty());
  const auto& icon = context->default_window_icon.rgba;
  ASSERT_EQ(icon.size(), 4096u);
  for (std::size_t i = 0; i < icon.size(); i += 4) {
    ASSERT_EQ((std::array<int, 4>{icon[i], icon[i + 1], icon[i + 2], icon[i + 3]}),
              (std::array<int, 4>{0xF9, 0x73, 0x16, 0xFF}))
        << "pixel " << i / 4;
  }
}

TEST(Context, UnparsableTextsFailTheBuild) {
  struct Case {
    const char* name;
    std::function<void(config::ApplicationConfig&, config::PackageInfo&)> change;
    std::string error_start;
  };
  const Case cases[] = {
      {"start URL", [](auto& c, auto&) { c.windows[0].url = "not a url"; }, "invalid start URL `not a url`: "},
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
