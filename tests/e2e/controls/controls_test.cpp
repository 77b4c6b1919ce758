// The window's everyday controls with real keys and mouse buttons (xdotool)
// on the page driver: reload, history, zoom, find, print and the
// right-click menu, and a page that keeps a key for itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "e2e/support/driver.h"
#include "e2e/support/x11.h"

namespace veltrano::e2e {
namespace {

using nlohmann::json;

const std::string app = "https://veltrano.com/app/";

// Generous: these machines may be busy.
constexpr std::chrono::seconds patience{90};

// Real key presses (XTEST) on the active window `id`: a key sent to a
// window as an event of another client is not always taken for the user's.
void press(const std::string& id, const std::string& keys) {
  run_command({"/usr/bin/xdotool", "windowactivate", "--sync", id});
  run_command({"/usr/bin/xdotool", "key", "--clearmodifiers", keys});
}

// A driver on a served site, steered by keys and page scripts.
class Window {
 public:
  explicit Window(const std::filesystem::path& site, std::vector<std::string> extra_args = {})
      : session_({.url = app, .script = "return 0;", .serve = site, .extra_args = std::move(extra_args),
                  .timeout_seconds = 300, .control = true}) {
    EXPECT_FALSE(session_.wait_for(is_event("result"), patience).is_null()) << session_.so_far().dump();
    id_ = find_window(session_.pid()).value_or("");
    EXPECT_FALSE(id_.empty()) << session_.so_far().dump();
  }

  DriveSession& session() { return session_; }
  const std::string& id() const { return id_; }

  void keys(const std::string& keys) { press(id_, keys); }
  // Text typed with real key presses into whatever has the focus.
  void type(const std::string& text) {
    run_command({"/usr/bin/xdotool", "windowactivate", "--sync", id_});
    run_command({"/usr/bin/xdotool", "type", "--delay", "20", text});
  }

  // The value of `body` (an async function body) run in the page.
  json eval(const std::string& body) {
    const auto file = scripts_.write("s" + std::to_string(++count_) + ".js", body);
    const std::size_t before = session_.so_far().of("result").size();
    session_.send("script " + file.string());
    EXPECT_TRUE(session_.wait_until([&](const DriveResult& r) { return r.of("result").size() > before; }, patience))
        << session_.so_far().dump();
    const auto results = session_.so_far().of("result");
    return results.size() > before ? results[before]["value"] : json();
  }

  std::size_t finished_loads(const std::string& prefix) {
    const auto loads = session_.so_far().of("load");
    return std::count_if(loads.begin(), loads.end(), [&](const json& e) { return finished_load(prefix)(e); });
  }
  bool wait_for_loads(const std::string& prefix, std::size_t count) {
    return session_.wait_until([&](const DriveResult&) { return finished_loads(prefix) >= count; }, patience);
  }

  // Window coordinates of the middle of the element `selector`. The view
  // fills the window below the menu bar.
  std::pair<int, int> centre_of(const std::string& selector) {
    const json at = eval("const r = document.querySelector('" + selector +
                         "').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2, innerHeight];");
    const int top = window_geometry(id_).height - at[2].get<int>();
    return {static_cast<int>(at[0].get<double>()), top + static_cast<int>(at[1].get<double>())};
  }
  void click(const std::string& selector, int button) {
    const auto [x, y] = centre_of(selector);
    run_command({"/usr/bin/xdotool", "mousemove", "--window", id_, "--sync", std::to_string(x), std::to_string(y),
                 "click", std::to_string(button)});
  }

  DriveResult finish() { return session_.finish(); }

 private:
  DriveSession session_;
  std::string id_;
  TempDir scripts_;
  int count_ = 0;
};

class Controls : public ::testing::Test {
 protected:
  TempDir site;
};

std::vector<std::string> find_statuses(const DriveResult& run) {
  std::vector<std::string> out;
  for (const auto& e : run.of("find")) out.push_back(e["status"]);
  return out;
}

TEST_F(Controls, ReloadKeysLoadThePageAgainFromTheServer) {
  site.write("app/index.html", "<!doctype html><title>App</title><p>app");
  Window window(site.path());
  std::size_t loads = window.finished_loads(app);
  ASSERT_EQ(loads, 1u);
  for (const char* key : {"ctrl+r", "F5", "ctrl+shift+r", "shift+F5"}) {
    SCOPED_TRACE(key);
    window.keys(key);
    EXPECT_TRUE(window.wait_for_loads(app, ++loads)) << window.session().so_far().dump();
  }
  const auto run = window.finish();
  EXPECT_EQ(run.status, 0) << run.dump();
}

TEST_F(Controls, ReloadOnTheShellsPageDoesWhatItsButtonDoes) {
  site.write("app/index.html", "<!doctype html><title>App</title><p>app");
  // The site is down at the start and comes back; the automatic retry is
  // far off, so only the key can bring the page back now.
  DriveSession session({.url = app,
                        .serve = site.path(),
                        .extra_args = {"--serve-down", "--retry-pauses", "600000"},
                        .timeout_seconds = 300,
                        .control = true});
  ASSERT_FALSE(session.wait_for(finished_load("shell-page:"), patience).is_null()) << session.so_far().dump();
  session.send("serve up");
  ASSERT_FALSE(session.wait_for(is_event("control")).is_null());
  const auto id = find_window(session.pid());
  ASSERT_TRUE(id);
  press(*id, "ctrl+r");
  EXPECT_FALSE(session.wait_for(finished_load(app), patience).is_null()) << session.so_far().dump();
  EXPECT_EQ(session.finish().status, 0);
}

// Back, forward, back, forward and three more backs over two pages, each
// step by `back` or `forward` ("button N" for a mouse button, else keys):
// the window goes no further back than its first page.
void walk_history(const std::filesystem::path& site, const std::string& back, const std::string& forward) {
  Window window(site);
  // Followed by the user's click: the engine's back step passes over pages
  // the user never touched, as a page that went on by script alone would be.
  window.click("a", 1);
  ASSERT_TRUE(window.wait_for_loads(app + "two/", 1)) << window.session().so_far().dump();
  const auto step = [&](const std::string& how) {
    if (how.starts_with("button")) {
      window.click("p", std::stoi(how.substr(7)));
    } else {
      window.keys(how);
    }
  };
  // History steps may come back from the page cache without a load: ask
  // the page until it is the one expected.
  const auto lands_on = [&](const std::string& title) {
    return window.eval("for (let i = 0; i < 500 && document.title !== '" + title +
                       "'; i++) await new Promise(r => setTimeout(r, 20)); return [document.title, location.href];");
  };
  step(back);
  EXPECT_EQ(lands_on("One"), json::array({"One", app})) << back;
  step(forward);
  EXPECT_EQ(lands_on("Two"), json::array({"Two", app + "two/"})) << forward;
  for (int i = 0; i < 3; ++i) step(back);
  EXPECT_EQ(lands_on("One"), json::array({"One", app})) << "nothing before the first page";
  EXPECT_EQ(window.finish().status, 0);
}

void write_two_pages(const TempDir& site) {
  site.write("app/index.html", "<!doctype html><title>One</title><p><a href='/app/two/'>two</a>");
  site.write("app/two/index.html", "<!doctype html><title>Two</title><p>two");
}

TEST_F(Controls, BackAndForwardByTheMouseButtonsWithinTheWindowsHistory) {
  write_two_pages(site);
  walk_history(site.path(), "button 8", "button 9");
}

// The engine would spend Alt+Left and Alt+Right on scrolling the page.
TEST_F(Controls, BackAndForwardByKeyWithinTheWindowsHistory) {
  write_two_pages(site);
  walk_history(site.path(), "alt+Left", "alt+Right");
}

TEST_F(Controls, ZoomStepsByKeyAndCtrlWheelAndResets) {
  site.write("app/index.html", "<!doctype html><title>App</title><p style='height:3000px'>tall");
  Window window(site.path());
  const double full = window.eval("return innerWidth;").get<double>();
  // The page's width in its own pixels shrinks as the zoom grows.
  auto zoom_after = [&](const std::string& how, double level) {
    SCOPED_TRACE(how);
    const double before = window.eval("return innerWidth;").get<double>();
    if (how == "ctrl+wheel up" || how == "ctrl+wheel down") {
      const auto [x, y] = window.centre_of("p");
      run_command({"/usr/bin/xdotool", "mousemove", "--window", window.id(), "--sync", std::to_string(x),
                   std::to_string(y / 4), "keydown", "ctrl", "click", how.ends_with("up") ? "4" : "5", "keyup",
                   "ctrl"});
    } else {
      window.keys(how);
    }
    const double width = window.eval("const w0 = " + std::to_string(before) +
                                     "; for (let i = 0; i < 500 && innerWidth === w0; i++) await new Promise(r => "
                                     "setTimeout(r, 20)); return innerWidth;")
                             .get<double>();
    EXPECT_NEAR(full / width, level, 0.01) << full << " / " << width;
  };
  zoom_after("ctrl+plus", 1.1);
  zoom_after("ctrl+equal", 1.25);
  zoom_after("ctrl+minus", 1.1);
  zoom_after("ctrl+0", 1.0);
  zoom_after("ctrl+minus", 0.9);
  zoom_after("ctrl+wheel up", 1.0);
  zoom_after("ctrl+wheel up", 1.1);
  zoom_after("ctrl+wheel down", 1.0);
  EXPECT_EQ(window.finish().status, 0);
}

TEST_F(Controls, FindCountsStepsSaysNoMatchesAndEscCloses) {
  std::string page =
      "<!doctype html><title>Long</title><input id=field autofocus>"
      "<script>let typed = ''; addEventListener('keydown', e => { typed += e.key; });</script>";
  for (int i = 0; i < 12; ++i) {
    page += std::string("<p style='margin-top:400px'>a ") + (i % 2 ? "Needle" : "needle") + " here</p>";
  }
  site.write("app/index.html", page);
  Window window(site.path());
  auto status_is = [&](const std::string& text) {
    return window.session().wait_until([&](const DriveResult& r) {
      const auto all = find_statuses(r);
      return !all.empty() && all.back() == text;
    }, patience);
  };
  window.keys("ctrl+f");
  window.type("needle");
  EXPECT_TRUE(status_is("1 of 12")) << window.session().so_far().dump();
  const std::pair<const char*, const char*> steps[] = {
      {"Return", "2 of 12"},   {"Return", "3 of 12"}, {"shift+Return", "2 of 12"}, {"ctrl+shift+g", "1 of 12"},
      {"ctrl+g", "2 of 12"},   {"F3", "3 of 12"},     {"shift+F3", "2 of 12"}};
  for (const auto& [key, status] : steps) {
    window.keys(key);
    EXPECT_TRUE(status_is(status)) << key << "\n" << window.session().so_far().dump();
  }
  // The match found is the page's selection, whatever its case.
  EXPECT_EQ(window.eval("return getSelection().toString().toLowerCase();"), "needle");

  window.keys("ctrl+a");
  window.type("haystack");
  EXPECT_TRUE(status_is("No matches")) << window.session().so_far().dump();

  window.keys("Escape");
  EXPECT_TRUE(status_is("")) << window.session().so_far().dump();
  // The page has the keyboard again, and never had what went to the bar.
  window.type("ok");
  const json typed = window.eval(
      "for (let i = 0; i < 500 && !typed.endsWith('ok'); i++) await new Promise(r => setTimeout(r, 20)); return typed;");
  EXPECT_TRUE(typed.get<std::string>().ends_with("ok")) << typed;
  EXPECT_EQ(typed.get<std::string>().find("needle"), std::string::npos) << typed;
  EXPECT_EQ(window.finish().status, 0);
}

TEST_F(Controls, APageThatHandlesAKeyKeepsIt) {
  // The page's own find: Ctrl+F is taken, and what follows is typed into it.
  site.write("app/index.html", R"(<!doctype html><title>Own find</title><p>needle</p><input id=own>
<script>
let taken = 0;
addEventListener('keydown', e => {
  if (e.ctrlKey && (e.key === 'f' || e.key === 'r')) {
    e.preventDefault();
    taken++;
    document.getElementById('own').focus();
  }
});
</script>)");
  Window window(site.path());
  window.keys("ctrl+f");
  window.type("needle");
  EXPECT_EQ(window.eval("const f = document.getElementById('own'); for (let i = 0; i < 500 && f.value !== 'needle'; "
                        "i++) await new Promise(r => setTimeout(r, 20)); return [f.value, taken];"),
            json::array({"needle", 1}));
  // Its Ctrl+R is its own too; F5, which it leaves alone, reloads, and is
  // the only reload.
  window.keys("ctrl+r");
  window.keys("F5");
  EXPECT_TRUE(window.wait_for_loads(app, 2));
  const auto run = window.finish();
  EXPECT_TRUE(find_statuses(run).empty()) << run.dump();
  EXPECT_EQ(run.of("load").size(), 4u) << "one reload:\n" << run.dump();
}

TEST_F(Controls, CtrlPOpensThePrintDialogWhileThePagesOwnPrintOpensNone) {
  site.write("app/index.html", "<!doctype html><title>Print</title><p>print me");
  Window window(site.path());
  window.eval("print(); document.execCommand('print'); return 0;");
  EXPECT_EQ(visible_windows(window.session().pid()).size(), 1u);
  window.keys("ctrl+p");
  std::vector<std::string> shown;
  EXPECT_TRUE(wait_for([&] {
    shown = visible_windows(window.session().pid());
    return shown.size() == 2;
  }, 30));
  std::string dialog;
  for (const auto& id : shown) {
    if (std::stoul(id) != std::stoul(window.id())) dialog = id;
  }
  ASSERT_FALSE(dialog.empty());
  EXPECT_EQ(window_name(dialog), "Print");
  press(dialog, "Escape");
  EXPECT_TRUE(wait_for([&] { return visible_windows(window.session().pid()).size() == 1; }, 30));
  EXPECT_EQ(window.finish().status, 0);
}

const std::string menu_page = R"(<!doctype html><title>Menu</title>
<style>body { margin: 0; } #blank { height: 200px; } a, img, textarea, p, div { display: block; margin: 10px; }</style>
<div id=blank></div>
<a id=home href="https://veltrano.com/app/next">home link</a>
<a id=foreign href="https://example.org/read">foreign link</a>
<img id=image width=60 height=60 src="data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='60' height='60'%3E%3Crect width='60' height='60' fill='red'/%3E%3C/svg%3E">
<textarea id=field></textarea>
<p id=words>some words to select</p>
<div id=own style="height:40px;background:#ccc">its own menu</div>
<script>
document.getElementById('own').addEventListener('contextmenu', e => { e.preventDefault(); window.ownMenus = (window.ownMenus || 0) + 1; });
</script>)";

TEST_F(Controls, TheRightClickMenuOffersWhatFitsOneWindow) {
  site.write("app/index.html", menu_page);
  Window window(site.path());
  auto menu_for = [&](const std::string& selector) {
    const std::size_t before = window.session().so_far().of("context-menu").size();
    window.click(selector, 3);
    EXPECT_TRUE(window.session().wait_until(
        [&](const DriveResult& r) { return r.of("context-menu").size() > before; }, patience))
        << selector << "\n" << window.session().so_far().dump();
    run_command({"/usr/bin/xdotool", "key", "Escape"});
    const auto menus = window.session().so_far().of("context-menu");
    return menus.size() > before ? menus[before]["items"] : json();
  };
  EXPECT_EQ(menu_for("#home"), json({"Open Link", "Copy Link Address"}));
  EXPECT_EQ(menu_for("#foreign"), json({"Open Link in Browser", "Copy Link Address"}));
  EXPECT_EQ(menu_for("#image"), json({"Copy Image", "Save Image As…"}));
  const json editable = menu_for("#field");
  for (const char* item : {"Undo", "Redo", "Cut", "Copy", "Paste", "Paste as Plain Text", "Select All"}) {
    EXPECT_NE(std::find(editable.begin(), editable.end(), item), editable.end()) << item << " in " << editable;
  }
  const json page = menu_for("#blank");
  EXPECT_NE(std::find(page.begin(), page.end(), "Reload"), page.end()) << page;
  for (const auto& items : window.session().so_far().of("context-menu")) {
    for (const auto& item : items["items"]) {
      const std::string label = item;
      for (const char* browser_only : {"New Window", "Inspect", "Download", "Copy Image Address"}) {
        EXPECT_EQ(label.find(browser_only), std::string::npos) << label;
      }
    }
  }
  // The page's own menu gets the click.
  window.click("#own", 3);
  EXPECT_EQ(window.eval("for (let i = 0; i < 500 && !window.ownMenus; i++) await new Promise(r => setTimeout(r, 20));"
                        "return window.ownMenus;"),
            1);
  EXPECT_EQ(menu_for("#foreign"), json({"Open Link in Browser", "Copy Link Address"}));

  // Not checked yet: choosing "Open Link in Browser" (Down, Return under
  // xdotool opened nothing).
  EXPECT_EQ(window.finish().status, 0);
}

// A drag of `file` from a window of its own at the screen's corner to
// (x, y) of `window`, with real pointer moves: the button held and the
// pointer moved on until the source says the drag has begun, then carried
// to the page, and let go once the page has seen the drag where `over`
// (a condition on what the page keeps of the drag: `dragovers`, its count,
// and `lastOver`, the id or tag of the element under the last one) holds.
void drag_file(Window& window, const std::filesystem::path& file, int x, int y, const std::string& over) {
  Process source({build_path("tools/drag-source/veltrano-drag-source").string(), file.string()}, {});
  ASSERT_EQ(source.read_line(), "ready");
  const auto id = find_window(source.pid());
  ASSERT_TRUE(id);
  run_command({"/usr/bin/xdotool", "windowmove", "--sync", *id, "0", "0"});
  const Geometry from = window_geometry(*id);
  const Geometry to = window_geometry(window.id());
  const int from_x = from.x + from.width / 2, from_y = from.y + from.height / 2;
  run_command({"/usr/bin/xdotool", "mousemove", "--sync", std::to_string(from_x), std::to_string(from_y),
               "mousedown", "1"});
  bool dragging = false;
  for (int step = 1; step <= 40 && !dragging; ++step) {
    run_command({"/usr/bin/xdotool", "mousemove", std::to_string(from_x + step), std::to_string(from_y + step)});
    dragging = source.read_line(100ms) == "dragging";
  }
  EXPECT_TRUE(dragging);
  for (int step = 1; step <= 10; ++step) {
    run_command({"/usr/bin/xdotool", "mousemove", std::to_string(from_x + (to.x + x - from_x) * step / 10),
                 std::to_string(from_y + (to.y + y - from_y) * step / 10)});
  }
  for (int nudge = 1; nudge <= 100; ++nudge) {
    run_command({"/usr/bin/xdotool", "mousemove", std::to_string(to.x + x + nudge % 2), std::to_string(to.y + y)});
    if (window.eval("await new Promise(r => setTimeout(r, 50)); return " + over + ";").get<bool>()) break;
  }
  run_command({"/usr/bin/xdotool", "mouseup", "1"});
}

// The drop reaches the page's handler and the window stays. Which files the
// page then gets is the engine's to decide: WebKitGTK has withheld dropped
// files from every page since a security fix (a page could name a file in
// a list it wrote itself), so `dataTransfer.files` comes empty here.
TEST_F(Controls, ADroppedFileReachesADropZoneAndNeverTakesTheWindowAway) {
  site.write("app/index.html", R"(<!doctype html><title>Drop</title>
<style>body { margin: 0; height: 100vh; } #zone { margin: 200px; height: 200px; background: #cde; }</style>
<div id=zone>drop here</div>
<script>
window.dropped = [];
window.dragovers = 0;
window.dragleaves = 0;
window.lastOver = '';
document.addEventListener('dragover', e => {
  dragovers++;
  lastOver = e.target.id || e.target.tagName;
});
document.addEventListener('dragleave', () => dragleaves++);
const zone = document.getElementById('zone');
zone.addEventListener('dragover', e => e.preventDefault());
zone.addEventListener('drop', e => {
  e.preventDefault();
  window.dropped.push(e.dataTransfer.types.includes('text/uri-list'));
});
</script>)");
  TempDir files;
  const auto file = files.write("notes.txt", "seven b");
  Window window(site.path());

  const auto [zone_x, zone_y] = window.centre_of("#zone");
  // A synthetic drag on a busy machine is now and then let go before the
  // drag source has heard that the zone takes it, and then never dropped:
  // tried again then, as a user would.
  json dropped = json::array();
  for (int attempt = 1; attempt <= 3 && dropped.empty(); ++attempt) {
    drag_file(window, file, zone_x, zone_y, "lastOver === 'zone'");
    dropped = window.eval("for (let i = 0; i < 250 && !dropped.length; i++) await new Promise(r => setTimeout(r, 20));"
                          "return dropped;");
  }
  EXPECT_EQ(dropped, json::array({true}));

  // Beside the zone: nothing happens, and the page stays. A drop nobody
  // takes ends the drag with a "dragleave" to the page.
  const int left = window.eval("return dragleaves;").get<int>();
  const int overs = window.eval("return dragovers;").get<int>();
  drag_file(window, file, zone_x, zone_y + 250, "dragovers > " + std::to_string(overs) + " && lastOver === 'BODY'");
  EXPECT_EQ(window.eval("for (let i = 0; i < 500 && dragleaves === " + std::to_string(left) +
                        "; i++) await new Promise(r => setTimeout(r, 20));"
                        "return [location.href, dropped.length, dragleaves > " + std::to_string(left) + "];"),
            json::array({app, 1, true}));
  const auto run = window.finish();
  EXPECT_TRUE(run.of("open").empty()) << run.dump();
  // WebKit may ask to open the file; the answer is no.
  for (const auto& navigation : run.of("navigation")) {
    if (navigation["url"].get<std::string>().starts_with("file:")) {
      EXPECT_FALSE(navigation["allowed"]) << run.dump();
    }
  }
  EXPECT_EQ(run.of("load").size(), 2u) << run.dump();
}

TEST_F(Controls, AFileInputOpensTheDesktopsChooserAndTheChosenFileReachesThePage) {
  site.write("app/index.html", R"(<!doctype html><title>Upload</title>
<input id=file type=file accept=".txt,text/plain" style="display:block;width:300px;height:60px">
<script>
window.chosen = null;
document.getElementById('file').addEventListener('change', e => {
  window.chosen = [...e.target.files].map(f => f.name + ':' + f.size);
});
</script>)");
  TempDir files;
  const auto file = files.write("upload.txt", "twelve bytes");
  Window window(site.path());
  window.click("#file", 1);
  std::string chooser;
  EXPECT_TRUE(wait_for([&] {
    for (const auto& id : visible_windows(window.session().pid())) {
      if (std::stoul(id) != std::stoul(window.id())) chooser = id;
    }
    return !chooser.empty();
  }, 30));
  ASSERT_FALSE(chooser.empty()) << window.session().so_far().dump();
  // GTK's chooser takes a typed path in its location field.
  press(chooser, "ctrl+l");
  run_command({"/usr/bin/xdotool", "type", "--delay", "10", file.string()});
  // The chooser looks the typed path up before it takes Enter, and shows
  // nothing while it does: Enter again until it has gone. (The key is sent
  // only while the chooser is the active window, or it would reach the page.)
  EXPECT_TRUE(wait_for([&] {
    const auto shown = visible_windows(window.session().pid());
    if (std::find(shown.begin(), shown.end(), chooser) == shown.end()) return true;
    run_command({"/usr/bin/xdotool", "windowactivate", "--sync", chooser, "key", "--clearmodifiers", "Return"});
    return false;
  }, 30));
  EXPECT_EQ(window.eval("for (let i = 0; i < 500 && !chosen; i++) await new Promise(r => setTimeout(r, 20));"
                        "return chosen;"),
            json::array({"upload.txt:12"}));
  EXPECT_EQ(window.finish().status, 0);
}

}  // namespace
}  // namespace veltrano::e2e
