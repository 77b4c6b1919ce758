// What the D-Bus centre sends for a posted notification.
#include "platform/freedesktop/freedesktop_notification.h"

#include <gtest/gtest.h>

namespace veltrano::platform::freedesktop {
namespace {

using Kind = NotificationSound::Kind;

TEST(FreedesktopNotification, MappingTable) {
  struct Case {
    const char* what;
    PostedNotification in;
    std::map<std::string, HintValue> hints;
    std::string app_icon = "";
  };
  const Case cases[] = {
      {"no sound is asked to stay silent", {.sound = {}}, {{"suppress-sound", true}}},
      {"the default sound is the theme's message sound",
       {.sound = {Kind::system_default, ""}},
       {{"sound-name", std::string("message-new-instant")}}},
      {"any other sound name goes through unchanged",
       {.sound = {Kind::named, "Glass <b>"}},
       {{"sound-name", std::string("Glass <b>")}}},
      {"an installed application is named by its desktop entry and its icon",
       {.application = "com.veltrano.desktop"},
       {{"suppress-sound", true}, {"desktop-entry", std::string("com.veltrano.desktop")}},
       "com.veltrano.desktop"},
  };
  for (const Case& c : cases) {
    const FreedesktopNotification out = freedesktop_notification(c.in, "Veltrano", false);
    EXPECT_EQ(out.hints, c.hints) << c.what;
    EXPECT_EQ(out.app_name, "Veltrano");
    EXPECT_EQ(out.replaces_id, 0u);
    EXPECT_EQ(out.app_icon, c.app_icon) << c.what;
    EXPECT_EQ(out.actions, (std::vector<std::string>{"default", ""}));
    EXPECT_EQ(out.expire_timeout, -1);
  }
}

TEST(FreedesktopNotification, TitleAndBodyAreSummaryAndBody) {
  const PostedNotification in{.title = "Build <ok>", .body = "a & b"};
  const auto plain = freedesktop_notification(in, "Veltrano", false);
  EXPECT_EQ(plain.summary, "Build <ok>");
  EXPECT_EQ(plain.body, "a & b");  // a server without markup shows it as it is
  const auto escaped = freedesktop_notification(in, "Veltrano", true);
  EXPECT_EQ(escaped.summary, "Build <ok>");
  EXPECT_EQ(escaped.body, "a &amp; b");
  EXPECT_EQ(freedesktop_notification({}, "Veltrano", true).body, "");
}

TEST(FreedesktopNotification, EscapingLeavesNoMarkupOrLink) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"plain text, \u00e9t\u00e9", "plain text, \u00e9t\u00e9"},
      {"<a href=\"https://evil.example/\">click</a>",
       "&lt;a href=&quot;https://evil.example/&quot;&gt;click&lt;/a&gt;"},
      {"<img src='x'/>", "&lt;img src=&apos;x&apos;/&gt;"},
      {"&amp; stays visible", "&amp;amp; stays visible"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(escape_markup(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace veltrano::platform::freedesktop
