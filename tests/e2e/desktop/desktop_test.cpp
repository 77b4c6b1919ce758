// The desktop's preferences reaching the page, through the page driver: the
// settings portal's colour scheme (a fake portal on a private bus) and
// spelling in the locale's language (Debian's hunspell dictionaries).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e/support/driver.h"
#include "e2e/support/private_bus.h"
#include "e2e/support/process.h"
#include "e2e/support/service_process.h"
#include "e2e/support/session.h"
#include "e2e/support/x11.h"

namespace veltrano::e2e {
namespace {

using nlohmann::json;

// One fake plays both parts: started with --color-scheme it answers as the settings portal, with
// --dock it logs the launcher's badge updates. What it logs comes back as JSON lines.
const std::string fake_desktop = "tools/fake-desktop/veltrano-fake-desktop";
const std::string plain_page = "<!doctype html><title>Page</title><p>page</p>";
// A function body, not an expression, so another script can be put in front of it and its return
// still gives the result.
const std::string is_dark = "return matchMedia('(prefers-color-scheme: dark)').matches;";

TEST(Appearance, ThePortalsColourSchemeReachesThePage) {
  struct Case {
    const char* what;
    std::vector<std::string> portal;  // the fake's flags; none: no portal at all
    // Kept apart from the flags because an empty flag list alone would still start the fake; this
    // is what decides whether it runs.
    bool has_portal;
    bool dark;
  };
  const Case cases[] = {
      {"prefer dark", {"--color-scheme=1"}, true, true},
      {"prefer dark, from a portal without ReadOne", {"--color-scheme=1", "--settings-version=1"}, true, true},
      {"prefer light", {"--color-scheme=2"}, true, false},
      {"no preference", {"--color-scheme=0"}, true, false},
      {"no portal", {}, false, false},
  };
  for (const auto& c : cases) {
    PrivateBus bus(true);
    ASSERT_TRUE(bus.started());
    // Empty in the row without a portal, so nothing is started there. Declared after the bus, it
    // is destroyed before it at the end of each round.
    std::optional<ServiceProcess> desktop;
    if (c.has_portal) {
      desktop.emplace(fake_desktop, bus.address(), c.portal);
      // The fake must be ready before drive() starts the window, or the first question could find
      // nobody to answer it.
      ASSERT_TRUE(desktop->ready()) << c.what;
    }
    // The first answer is read once the portal has been asked; the page
    // waits for the scheme it expects, or reports what it has at once.
    const std::string wait = c.dark ? "const q = matchMedia('(prefers-color-scheme: dark)');"
                                      "if (!q.matches) await new Promise(r => q.addEventListener('change', r));"
                                    : "";
    auto run = drive({.page = plain_page, .script = wait + is_dark});
    EXPECT_EQ(run.result(), c.dark) << c.what << "\n" << run.dump();
    if (desktop) {
      // In the rows that expect false the page's answer proves little, since the row without a
      // portal gives false as well. The fake's log shows that the colour scheme was really asked
      // for.
      const auto calls = desktop->stop();
      // Log lines without these keys fall back to empty strings and simply don't match.
      const bool asked = std::any_of(calls.begin(), calls.end(), [](const json& line) {
        return line.value("namespace", "") == "org.freedesktop.appearance" && line.value("key", "") == "color-scheme";
      });
      EXPECT_TRUE(asked) << c.what;
    }
  }
}

TEST(Appearance, AChangeOnTheDesktopFlipsThePageLiveAndTheShellsPageFollows) {
  PrivateBus bus(true);
  ASSERT_TRUE(bus.started());
  ServiceProcess desktop(fake_desktop, bus.address(), {"--color-scheme=1"});
  ASSERT_TRUE(desktop.ready());
  TempDir site;
  // The page is down: the shell's own page is the one that flips.
  const std::string until_light = R"(
    const q = matchMedia('(prefers-color-scheme: dark)');
    if (q.matches) await new Promise(r => q.addEventListener('change', r));
    return [q.matches, getComputedStyle(document.body).backgroundColor];)";
  // Two scripts run one after the other in the same page, each ending in a result event. Both look
  // at q.matches before listening for a change, so a change that came early is not waited for in
  // vain.
  DriveSession session({.url = "https://veltrano.com/app/",
                        .script = R"(
                          const q = matchMedia('(prefers-color-scheme: dark)');
                          if (!q.matches) await new Promise(r => q.addEventListener('change', r));
                          return [q.matches, getComputedStyle(document.body).backgroundColor];)",
                        .then_script = until_light,
                        .serve = site.path(),
                        .extra_args = {"--serve-down", "--retry-pauses", "600000"},
                        .control = true});
  // The dark result has to be in before the switch is sent: if the scheme turned light earlier,
  // the first script could wait for a dark that never comes.
  const json dark = session.wait_for(is_event("result"));
  desktop.send("color-scheme 2");
  const json light = session.wait_for(is_event("result"));
  const auto run = session.finish();
  EXPECT_EQ(dark["value"], json::array({true, "rgb(28, 27, 26)"})) << run.dump();
  EXPECT_EQ(light["value"], json::array({false, "rgb(246, 245, 244)"})) << run.dump();
  // The last load being the shell's page shows that both background colours were read from it and
  // not from the site.
  EXPECT_EQ(run.of("load").back()["url"], "shell-page://page/") << run.dump();
}

TEST(LauncherBadge, ThePagesCountReachesTheDockAndGoesAtExit) {
  PrivateBus bus(true);
  ASSERT_TRUE(bus.started());
  ServiceProcess dock(fake_desktop, bus.address(), {"--dock"});
  ASSERT_TRUE(dock.ready());
  // Bad counts are the page's TypeErrors and reach nothing; fractions are
  // cut off; 0 and clearAppBadge take the count away.
  auto run = drive({.page = plain_page, .script = R"(
      const refused = [];
      for (const bad of [-1, NaN, Infinity, 2 ** 53, 'many', 10n, {}]) {
        try { await navigator.setAppBadge(bad); refused.push('accepted'); }
        catch (e) { refused.push(e.name); }
      }
      await navigator.setAppBadge(5);
      await navigator.setAppBadge(2.7);
      await navigator.setAppBadge(0);
      await navigator.setAppBadge(3);
      await navigator.clearAppBadge();
      await navigator.setAppBadge(4);
      return [refused, typeof navigator.clearAppBadge];)"});
  // One entry for each bad value, in order; a count that was let through would show up as
  // "accepted" in its place.
  EXPECT_EQ(run.result(), json::array({json::array({"TypeError", "TypeError", "TypeError", "TypeError", "TypeError",
                                                    "TypeError", "TypeError"}),
                                       "function"}))
      << run.dump();
  EXPECT_EQ(run.status, 0) << run.dump();
  // The dock may still be reading the last of them.
  int updates = 0;
  // The && counts only Update lines and turns true at the seventh: six from the page's valid calls
  // (5, 2.7, 0, 3, clear, 4) and one as the shell ends. The outcome needs no check here, as a
  // missing update fails the comparison of the counts below.
  dock.wait_for([&](const json& line) { return line.value("signal", "") == "Update" && ++updates == 7; });
  std::vector<json> counts;
  for (const auto& line : dock.stop()) {
    if (line.value("signal", "") != "Update") continue;
    // The URI names the desktop file, so the second ".desktop" is the file's extension.
    EXPECT_EQ(line["app_uri"], "application://com.veltrano.desktop.desktop");
    counts.push_back(line["properties"]);
  }
  // The badge is visible only for a count above zero: shown(5) is count 5 and visible true,
  // shown(0) is count 0 and visible false.
  const auto shown = [](std::int64_t count) { return json{{"count", count}, {"count-visible", count > 0}}; };
  // The last one is the shell's own, as it ends.
  EXPECT_EQ(counts, (std::vector<json>{shown(5), shown(2), shown(0), shown(3), shown(0), shown(4), shown(0)}));
}

// Counts pure-ish red pixels (spelling marks) in the upper and the lower
// half of a window.
struct RedPixels {
  long upper = 0, lower = 0;
};

// Takes a screenshot as a binary PPM and goes through its pixels. A picture that can't be read
// gives zero for both halves, which a polling caller takes as "not yet".
RedPixels red_pixels(const std::string& window) {
  TempDir dir;
  const auto shot = dir.path() / "shot.ppm";
  run_command({"/usr/bin/import", "-window", window, "-depth", "8", shot.string()});
  std::ifstream in(shot, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, max = 0;
  in >> magic >> width >> height >> max;
  // Exactly one whitespace byte parts the header from the pixels, and >> leaves it unread. Left
  // in, it would shift every colour by one byte.
  in.get();
  // Stream buffer iterators skip nothing, which matters because a pixel byte may have the value of
  // a space or a newline.
  const std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RedPixels count;
  if (magic != "P6" || max != 255 || pixels.size() < static_cast<std::size_t>(width) * height * 3) return count;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Three bytes a pixel, row after row: in a picture 700 wide, x = 5, y = 2 starts at byte (2
      // * 700 + 5) * 3 = 4215. The bytes are read as unsigned because a signed char could never
      // exceed 150.
      const auto* p = reinterpret_cast<const unsigned char*>(pixels.data()) + (static_cast<std::size_t>(y) * width + x) * 3;
      // White fails on green and blue, black on red, so neither the background nor the text
      // counts. With an odd height the middle row belongs to the lower half: of 601 rows, row 300
      // is the first lower one.
      if (p[0] > 150 && p[1] < 90 && p[2] < 90) (y < height / 2 ? count.upper : count.lower) += 1;
    }
  }
  return count;
}

TEST(Spelling, TextFieldsAreCheckedInTheLocalesLanguage) {
  if (wayland_session()) GTEST_SKIP() << "the marks are counted on a screenshot of the X display";
  // Words of the locale's language in the upper field, a misspelling in the
  // lower one: only the lower one gets marked.
  const std::string page = R"(<!doctype html><title>Spelling</title><style>
      body { margin: 0; background: #fff; }
      textarea { position: absolute; left: 10px; width: 700px; height: 60px; border: 0; outline: 0; resize: none;
                 font: 24px sans-serif; color: #000; caret-color: transparent; }
      #known { top: 10px; } #unknown { top: 520px; }
    </style><textarea id="known"></textarea><textarea id="unknown"></textarea>)";
  struct Case {
    const char* language;
    const char* known;
    const char* unknown;
  };
  const Case cases[] = {
      {"en_US", "This is a short sentence", "Thiss sentense"},
      {"de_DE", "Das ist ein kurzer Satz", "Das ist ein Fehhler"},
  };
  for (const auto& c : cases) {
    // Dumped as JSON, the texts become a JavaScript object literal with their quoting taken care
    // of.
    const json texts = {{"known", c.known}, {"unknown", c.unknown}};
    DriveSession session({.page = page,
                          .script = "const texts = " + texts.dump() + R"(;
                            for (const id of ['known', 'unknown']) {
                              document.getElementById(id).focus();
                              document.execCommand('insertText', false, texts[id] + ' ');
                            }
                            document.activeElement.blur();
                            return [known.value, unknown.value];)",
                          .env = {{"LANGUAGE", c.language}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}},
                          .control = true});
    // The script returns after filling both fields, so no screenshot is taken before the text is
    // there.
    ASSERT_FALSE(session.wait_for(is_event("result")).is_null()) << c.language << session.so_far().dump();
    const auto window = find_window(session.pid());
    ASSERT_TRUE(window) << c.language;
    RedPixels red;
    // Each try takes a new screenshot and overwrites red, so the check of the upper half uses the
    // same picture in which the misspelling was found marked. Fewer than ten red pixels don't
    // count as a mark.
    EXPECT_TRUE(wait_for([&] { return (red = red_pixels(*window)).lower >= 10; }))
        << c.language << ": the misspelling was never marked";
    // This relies on the window's middle lying between the fields: in the page the upper one ends
    // at 70 pixels and the lower one starts at 520.
    EXPECT_EQ(red.upper, 0) << c.language << ": words of the language were marked";
    session.finish();
  }
}

}  // namespace
}  // namespace veltrano::e2e
