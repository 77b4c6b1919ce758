// Links in the real web view: home-domain pages stay in the window, every
// other address goes to the system opener (recorded by the driver).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "e2e/support/driver.h"
#include "e2e/support/x11.h"

namespace veltrano::e2e {
namespace {

using nlohmann::json;

// Keeps the order and any duplicates, so comparing the whole vector also checks that nothing was
// opened twice.
std::vector<std::string> opened(const DriveResult& run) {
  std::vector<std::string> addresses;
  for (const auto& e : run.of("open")) addresses.push_back(e["address"]);
  return addresses;
}

// Has three outcomes: allowed, refused, or nullopt when no navigation event names `url`. The first
// matching event decides. Mind the assertions: EXPECT_EQ with false demands a recorded refusal,
// while EXPECT_FALSE on the optional demands that no decision was recorded at all.
std::optional<bool> decision_for(const DriveResult& run, const std::string& url) {
  for (const auto& e : run.of("navigation")) {
    if (e["url"] == url) return e["allowed"].get<bool>();
  }
  return std::nullopt;
}

// The ids are the arguments of `click`. The image has an id of its own so that a click can land on
// a child of a link instead of on the link.
const std::string links_page = R"(<!doctype html><title>Links</title><body>
<a id=foreign href="https://example.org/read">foreign</a>
<a id=image href="https://example.org/pic"><img id=img alt=pic width=10 height=10></a>
<a id=blank href="https://veltrano.com/other" target="_blank">blank</a>
<a id=caps href="https://veltrano.com/caps" target="_BLANK">caps</a>
<a id=named href="https://veltrano.com/named" target="side">named</a>
<a id=mail href="mailto:someone@example.org">mail</a>
<a id=tel href="tel:+15550100">tel</a>
<a id=file href="file:///etc/hostname">file</a>
<a id=data href="data:text/plain,hello">data</a>
</body>)";

// Clicks, then lets the navigation the click scheduled reach the shell.
std::string click(const std::string& id) {
  // Ends as a complete statement, so several clicks can be joined with +. Because of the await,
  // the script has to run as the body of an async function.
  return "document.getElementById('" + id + "').click(); await new Promise(r => setTimeout(r, 0));";
}

TEST(Links, ForeignLinksOpenInTheSystemBrowserAndThePageStays) {
  // "img" is the picture inside the link with id "image": the click starts on the child, and the
  // address must come from the link around it.
  for (const char* id : {"foreign", "img"}) {
    SCOPED_TRACE(id);
    const std::string expected = std::string(id) == "img" ? "https://example.org/pic" : "https://example.org/read";
    auto run = drive({.page = links_page, .script = click(id) + "return location.href;"});
    EXPECT_EQ(run.result(), "https://veltrano.com/app") << run.dump();
    EXPECT_EQ(opened(run), std::vector<std::string>{expected}) << run.dump();
    EXPECT_EQ(decision_for(run, expected), false);
    // One page load makes two load events, so a count above two would mean the window had loaded
    // something else.
    EXPECT_EQ(run.of("load").size(), 2u) << "no new page load:\n" << run.dump();
  }
}

TEST(Links, WindowOpenOfAForeignAddressReturnsNullAndOpensIt) {
  // A window name and a size are passed as well, and still no window may result: `w` has to be
  // null and the page has to stay where it was.
  auto run = drive({.page = links_page,
                    .script = "const w = window.open('https://example.org/pop', 'x', 'width=100');"
                              "await new Promise(r => setTimeout(r, 0)); return [w === null, location.href];"});
  EXPECT_EQ(run.result(), json::array({true, "https://veltrano.com/app"})) << run.dump();
  EXPECT_EQ(opened(run), std::vector<std::string>{"https://example.org/pop"});
}

TEST(Links, MailAndTelephoneAddressesGoToTheSystemHandler) {
  // `click` waits after each link, but the direct window.open call does not, so the script adds a
  // wait of its own before it returns. The addresses must then arrive in the order they were asked
  // for.
  auto run = drive({.page = links_page,
                    .script = click("mail") + click("tel") + "window.open('mailto:x@example.org');" +
                              "await new Promise(r => setTimeout(r, 0)); return location.href;"});
  EXPECT_EQ(run.result(), "https://veltrano.com/app") << run.dump();
  EXPECT_EQ(opened(run), (std::vector<std::string>{"mailto:someone@example.org", "tel:+15550100", "mailto:x@example.org"}));
}

TEST(Links, FileLinksAreRefusedSilently) {
  auto run = drive({.page = links_page, .script = click("file") + "return location.href;"});
  EXPECT_EQ(run.result(), "https://veltrano.com/app") << run.dump();
  // WebKit itself keeps a web page from loading local files and may not even
  // ask; either way the navigation never happens.
  EXPECT_NE(decision_for(run, "file:///etc/hostname"), true) << run.dump();
  // Silent means that neither the opener nor the error output hears of the link.
  EXPECT_TRUE(opened(run).empty());
  EXPECT_TRUE(run.of("stderr").empty());
}

TEST(Links, HomeLinksWithOtherTargetsDoNothing) {
  auto run = drive({.page = links_page, .script = click("caps") + click("named") + "return location.href;"});
  EXPECT_EQ(run.result(), "https://veltrano.com/app") << run.dump();
  // These two check that the optional is empty, not that it holds false: with the targets "_BLANK"
  // and "side" the shell is never asked. A recorded refusal would fail here.
  EXPECT_FALSE(decision_for(run, "https://veltrano.com/caps"));
  EXPECT_FALSE(decision_for(run, "https://veltrano.com/named"));
  EXPECT_TRUE(opened(run).empty());
}

TEST(Links, BlankHomeLinksAndDataLinksNavigateInPlace) {
  for (const char* id : {"blank", "data"}) {
    SCOPED_TRACE(id);
    const std::string target = std::string(id) == "blank" ? "https://veltrano.com/other" : "data:text/plain,hello";
    // The script returns a constant because the page it runs in is about to be replaced; the
    // navigation decision is what gets tested.
    auto run = drive({.page = links_page, .script = click(id) + "return 1;", .until = {"load"}});
    EXPECT_EQ(decision_for(run, target), true) << run.dump();
    EXPECT_TRUE(opened(run).empty());
  }
}

TEST(Links, WindowOpenOfABlankPageReplacesThePage) {
  auto run = drive({.page = links_page,
                    .script = "window.open('about:blank'); return 1;",
                    .until = {"load"},
                    .then_script = "return location.href;"});
  // The blank page is judged like any other navigation of this window, under the address
  // "about:blank".
  EXPECT_EQ(decision_for(run, "about:blank"), true) << run.dump();
  EXPECT_TRUE(opened(run).empty());
}

TEST(Links, WindowOpenOfHomeAddresses) {
  // No target: passed through unchanged, and no window is made. "_self":
  // navigates the page itself.
  auto run = drive({.page = links_page,
                    .script = "const w = window.open('https://veltrano.com/same');"
                              "await new Promise(r => setTimeout(r, 0));"
                              "const same = location.href; window.open('/self', '_self'); return [w === null, same];",
                    .until = {"load"}});
  // `same` was read before the "_self" call, so it still shows the first address. The result is
  // picked by position because the run goes on to another load.
  EXPECT_EQ(run.of("result").at(0)["value"], json::array({true, "https://veltrano.com/app"})) << run.dump();
  EXPECT_FALSE(decision_for(run, "https://veltrano.com/same"));
  // The script passed the relative "/self"; the decision is recorded under the resolved address.
  EXPECT_EQ(decision_for(run, "https://veltrano.com/self"), true) << run.dump();
}

TEST(Links, TheHandlerInstallsOnceEvenWhenEvaluatedTwice) {
  // Evaluate the handler again in the same document, as a history step that
  // restores a page does, and count what it adds.
  std::ifstream in(std::string(VELTRANO_SOURCE_DIR) + "/src/scripts/link_handler.js");
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string placeholder = "__TEMPLATE_HOME_DOMAIN__";
  // The replacement carries its own quotes, since the placeholder stands where the script expects
  // a string literal. It doesn't contain the placeholder, so the loop ends once the last one is
  // gone.
  for (auto at = source.find(placeholder); at != std::string::npos; at = source.find(placeholder))
    source.replace(at, placeholder.size(), "\"veltrano.com\"");
  // Dumping the source as JSON turns it into a valid JavaScript string literal. The indirect eval
  // runs it in the global scope, as a page's script would run, rather than inside this function.
  // addEventListener is wrapped just for the evaluation and put back before the click.
  auto run = drive({.page = links_page,
                    .script = "const before = window.open; let added = 0;"
                              "const add = document.addEventListener;"
                              "document.addEventListener = function (...a) { added++; return add.apply(this, a); };"
                              "(0, eval)(" + json(source).dump() + ");" +
                              "document.addEventListener = add;" + click("foreign") +
                              "return [added, before === window.open];"});
  // Zero listeners added and the same window.open function: the second evaluation must leave the
  // document as it found it.
  EXPECT_EQ(run.result(), json::array({0, true})) << run.dump();
  EXPECT_EQ(opened(run), std::vector<std::string>{"https://example.org/read"}) << "one listener, one hand-over";
}

TEST(Links, AFailingOpenerWritesOneLinePerRefusedNavigation) {
  auto run = drive({.page = links_page,
                    .script = click("foreign") + click("mail") + "return 1;",
                    .extra_args = {"--opener-fails", "No such file or directory (os error 2)"}});
  std::vector<std::string> lines;
  for (const auto& e : run.of("stderr")) lines.push_back(e["line"]);
  // The lines come in click order, and the opener's error text is repeated in each one after the
  // address.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "veltrano: failed to open https://example.org/read in system browser: No such file or "
                       "directory (os error 2)",
                       "veltrano: failed to open mailto:someone@example.org in system browser: No such file or "
                       "directory (os error 2)"}))
      << run.dump();
}

// Serves a temporary folder as the home domain. GoogleTest builds a new fixture for each test, so
// pages that one test adds do not show up in another.
class ServedSite : public ::testing::Test {
 protected:
  TempDir site;
  void SetUp() override {
    site.write("app/index.html",
               "<!doctype html><title>App</title><iframe id=f src='https://example.org/embed'></iframe>");
    site.write("start/index.html", "<!doctype html><title>Start</title><p>start</p>");
    // Each row is a path, a status and a target. "/loop" redirects to itself over http, so going
    // back to https leads straight into the same redirect again.
    site.write("_redirects",
               "/away 302 https://example.org/landing\n"
               "/frame-away 302 https://example.org/embed\n"
               "/insecure 301 http://veltrano.com/start/\n"
               "/loop 301 http://veltrano.com/loop\n");
  }
};

TEST_F(ServedSite, AForeignFrameIsNeitherLoadedNorOpened) {
  // Nor is a home-domain frame that the server sends elsewhere, nor a
  // foreign frame or object inside a home-domain frame, sandboxed or not.
  site.write("framed/index.html", "<!doctype html><title>Framed</title><iframe id=f src='/frame-away'></iframe>");
  // Both frames load the same page, one of them sandboxed. The id `f` is on the plain one, whose
  // address the script can read.
  site.write("outer/index.html", "<!doctype html><title>Outer</title><iframe sandbox src='/inner/'></iframe>"
                                 "<iframe id=f src='/inner/'></iframe>");
  site.write("inner/index.html", "<!doctype html><title>Inner</title><iframe src='https://example.org/embed'></iframe>"
                                 "<object data='https://example.org/embed'></object>");
  // The frame of the last row is expected to load, which shows that home-domain frames are let
  // through while the foreign content inside them is not.
  const std::pair<const char*, const char*> rows[] = {
      // start page, where its frame f ends
      {"https://veltrano.com/app/", "about:blank"},
      {"https://veltrano.com/framed/", "about:blank"},
      {"https://veltrano.com/outer/", "https://veltrano.com/inner/"},
  };
  for (const auto& [start, frame] : rows) {
    SCOPED_TRACE(start);
    // The reload puts the page through a second load, and the frame is examined after that one.
    // The load event that resumes the run can come before the document is complete, so the second
    // script first waits for the page's own load event.
    auto run = drive({.url = start,
                      .script = "location.reload(); return 1;",
                      .until = {"load"},
                      .then_script = "if (document.readyState !== 'complete')"
                                     "  await new Promise((r) => addEventListener('load', r));"
                                     "return document.getElementById('f').contentWindow.location.href;",
                      .serve = site.path()});
    EXPECT_TRUE(opened(run).empty()) << run.dump();
    // Stricter than a refusal: had the shell been asked and said no, this would be false and not
    // nullopt.
    EXPECT_EQ(decision_for(run, "https://example.org/embed"), std::nullopt) << "not even asked about";
    auto results = run.of("result");
    // The first result is the 1 returned before the reload; the second is the frame's address.
    ASSERT_EQ(results.size(), 2u) << run.dump();
    EXPECT_EQ(results[1]["value"], frame);
  }
}

TEST_F(ServedSite, AServerRedirectToAForeignHostIsRefusedAndOpened) {
  // "/away" is a home address, so the first step is allowed. The redirect's target is then judged
  // as a navigation of its own, refused and handed to the opener, which is the event the run waits
  // for before it reads the address.
  auto run = drive({.url = "https://veltrano.com/start/",
                    .script = "location.href = '/away'; return 1;",
                    .until = {"open"},
                    .then_script = "return location.href;",
                    .serve = site.path()});
  EXPECT_EQ(decision_for(run, "https://veltrano.com/away"), true) << run.dump();
  EXPECT_EQ(decision_for(run, "https://example.org/landing"), false) << run.dump();
  EXPECT_EQ(opened(run), std::vector<std::string>{"https://example.org/landing"});
  auto results = run.of("result");
  ASSERT_EQ(results.size(), 2u) << run.dump();
  // The window never left the start page, although the navigation had already been allowed once.
  EXPECT_EQ(results[1]["value"], "https://veltrano.com/start/");
}

TEST_F(ServedSite, AnHttpsPageSentToHttpOnTheHomeDomainEndsOnHttps) {
  // None of the events used in these tests is called "never", so the session stays open until the
  // test calls `close()`.
  DriveSession session({.url = "https://veltrano.com/app/",
                        .script = "location.href = '/insecure'; return 1;",
                        .until = {"never"},
                        .serve = site.path()});
  // Skips the load of the first page, whose address is the one excluded, and stops at the start of
  // the next.
  const auto next = session.wait_for([](const json& e) {
    return e["event"] == "load" && e["phase"] == "started" && e["url"] != "https://veltrano.com/app/";
  });
  EXPECT_EQ(next.value("url", ""), "https://veltrano.com/start/") << session.so_far().dump();
  const auto run = session.close();
  EXPECT_EQ(run.status, 0);
  // The http address is refused and the https form of it is asked about in its place, so both
  // decisions appear in the record.
  EXPECT_EQ(decision_for(run, "http://veltrano.com/start/"), false) << run.dump();
  EXPECT_EQ(decision_for(run, "https://veltrano.com/start/"), true) << run.dump();
  // Goes through the load events of the whole run, so an http load in between would be caught even
  // though the window ended on https.
  for (const auto& load : run.of("load")) EXPECT_TRUE(load["url"].get<std::string>().starts_with("https:")) << load;
  EXPECT_TRUE(opened(run).empty());
}

TEST_F(ServedSite, AnHttpsAddressThatKeepsSendingTheWindowToHttpIsGivenUp) {
  DriveSession session({.url = "https://veltrano.com/start/",
                        .script = "location.href = '/loop'; return 1;",
                        .until = {"never"},
                        .serve = site.path()});
  // Each round asks for https, is redirected to http and is put back on https. The shell has to
  // break the circle itself, and the line on stderr is the sign that it did.
  const auto line = session.wait_for(is_event("stderr"));
  EXPECT_EQ(line.value("line", ""),
            "veltrano: not loading https://veltrano.com/loop: it keeps sending the window back to http")
      << session.so_far().dump();
  const auto run = session.close();
  EXPECT_EQ(run.status, 0);
  for (const auto& load : run.of("load")) EXPECT_TRUE(load["url"].get<std::string>().starts_with("https:")) << load;
  // One line for the whole circle, not one for each round.
  EXPECT_EQ(run.of("stderr").size(), 1u) << run.dump();
}

TEST(Links, AnAddressThatDoesNotParseIsRefused) {
  // The web view hands on what it is asked to load even when that is no
  // address at all.
  DriveSession session({.page = links_page, .extra_args = {"--load", "https://exa mple.org/"}});
  // The first page's own decision comes earlier and has to be passed over.
  const auto decision = session.wait_for(
      [](const json& e) { return e["event"] == "navigation" && e["url"] != "https://veltrano.com/app"; });
  // Compares the whole event, with the space in the host unchanged: the address is reported as it
  // was given.
  EXPECT_EQ(decision, json({{"event", "navigation"}, {"url", "https://exa mple.org/"}, {"allowed", false}}))
      << session.so_far().dump();
  const auto run = session.close();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.of("load").size(), 2u) << "the first page's load only:\n" << run.dump();
  EXPECT_TRUE(opened(run).empty()) << run.dump();
}

// Frames the page fills with foreign addresses, and then moves elsewhere by
// script, all without the user; then the whole page is a link to click.
const std::string busy_page = R"(<!doctype html><title>Busy</title><body style="margin: 0">
<a id="go" href="https://example.org/clicked" style="position: fixed; inset: 0; display: block; z-index: 1"></a>
<script>
window.violations = 0;
document.addEventListener('securitypolicyviolation', () => { window.violations++; });
for (let i = 0; i < 50; i++) {
  const frame = document.createElement('iframe');
  frame.src = 'https://frame' + i + '.example.org/';
  document.body.appendChild(frame);
}
const blanks = [];
for (let i = 0; i < 25; i++) blanks.push(document.body.appendChild(document.createElement('iframe')));
const nested = document.createElement('iframe');
nested.srcdoc = "<iframe src='https://nested.example.org/'></iframe><script>location.href = 'https://self.example.org/';</" + "script>";
document.body.appendChild(nested);
window.moved = new Promise((resolve) => addEventListener('load', () => {
  blanks.forEach((frame, i) => { frame.src = 'https://moved' + i + '.example.org/'; });
  blanks.forEach((frame, i) => { frame.contentWindow.location.href = 'https://assigned' + i + '.example.org/'; });
  resolve();
}));
</script></body>)";

// Waits until the page has been told of the refused loads of its own frames:
// the fifty, and the twenty-five moved by their src. (Addresses assigned to
// a frame's location are refused too, as the frame's own.)
const std::string wait_for_refusals = R"(
await moved;
await new Promise((resolve) => {
  const check = () => violations >= 75 ? resolve() : document.addEventListener('securitypolicyviolation', check, { once: true });
  check();
});
return violations;)";

TEST(Links, FramesOpenNothingWithoutTheUserWhileOneClickOpensOnce) {
  // The script only waits: anything it started itself would count as the
  // user's doing.
  DriveSession session({.page = busy_page,
                        .script = wait_for_refusals,
                        .until = {"open"},
                        .then_script = "return location.href;",
                        .timeout_seconds = 60});
  // The first result is the script's count of violations, so its arrival means that the page has
  // seen at least 75 refusals.
  const auto refusals = session.wait_for(is_event("result"));
  ASSERT_FALSE(refusals.is_null()) << session.so_far().dump();
  // Every frame load and move was refused by the engine before anyone was
  // asked.
  EXPECT_GE(refusals["value"].get<int>(), 75) << session.so_far().dump();
  // Checked before the click, so that anything opened by the frames can't be mistaken for the work
  // of the click.
  EXPECT_TRUE(opened(session.so_far()).empty()) << session.so_far().dump();

  auto window = find_window(session.pid());
  ASSERT_TRUE(window);
  // A pointer click sent through the X server reaches the page as user input, unlike a click made
  // by script. The link covers the whole window, so any point inside would do; --sync waits for
  // the pointer to arrive before the button is pressed.
  run_command({"/usr/bin/xdotool", "mousemove", "--window", *window, "--sync", "200", "200", "click", "1"});
  const auto run = session.finish();
  ASSERT_EQ(run.of("result").size(), 2u) << run.dump();
  // The clicked link went to the opener, so the page itself must still be there.
  EXPECT_EQ(run.of("result").at(1)["value"], "https://veltrano.com/app");
  EXPECT_EQ(opened(run), std::vector<std::string>{"https://example.org/clicked"}) << run.dump();
  // None of the frames' foreign addresses may appear here, not even as refused: that would mean
  // the engine had let them through to the shell. Blank and srcdoc frames account for the "about:"
  // addresses.
  for (const auto& navigation : run.of("navigation")) {
    const auto url = navigation["url"].get<std::string>();
    EXPECT_TRUE(url == "https://veltrano.com/app" || url == "https://example.org/clicked" || url.starts_with("about:"))
        << url;
  }
}

TEST_F(ServedSite, ThePageAloneOpensNothingAndEachRefusalIsOneLine) {
  // Thirty foreign addresses for the window, each from a timer of the page's
  // own, then a home-domain page whose load ends the run.
  site.write("flood/index.html", R"(<!doctype html><title>Flood</title><script>
addEventListener('load', () => {
  let i = 0;
  const next = () => {
    if (i < 30) {
      location.href = 'https://example.org/' + i++;
      setTimeout(next, 0);
    } else {
      location.href = '/start/';
    }
  };
  setTimeout(next, 0);
});
</script>)");
  // The script runs after the second load. The flood page is the first and "/start/" the second;
  // the thirty refused addresses in between start no load and so don't count.
  auto run = drive({.url = "https://veltrano.com/flood/", .script = "return location.href;", .after_load = 2,
                    .serve = site.path()});
  EXPECT_EQ(run.result(), "https://veltrano.com/start/") << run.dump();
  EXPECT_TRUE(opened(run).empty()) << run.dump();
  std::vector<std::string> lines;
  for (const auto& e : run.of("stderr")) lines.push_back(e["line"]);
  // The page counts from 0 to 29 and the lines keep that order, so index 7 belongs to the address
  // ending in 7.
  ASSERT_EQ(lines.size(), 30u) << run.dump();
  EXPECT_EQ(lines[7], "veltrano: did not open https://example.org/7 in the system browser: no user action asked for it");
}

// The file is parsed as XML, which is why the less-than sign in the loop is written as an entity.
// Two frames are in the markup and the loop adds numbers 2 to 4, five in all.
TEST_F(ServedSite, TheForeignFramesOfAnSvgDocumentOpenNothing) {
  // An SVG document has no HTML head for a frame policy to sit in. Its
  // frames, in markup and made by its script, all go to foreign sites.
  site.write("drawing.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:h="http://www.w3.org/1999/xhtml"
     width="600" height="400">
<foreignObject x="0" y="0" width="600" height="400">
  <h:div><h:iframe src="https://example.org/svg0"/><h:iframe src="https://example.org/svg1"/></h:div>
</foreignObject>
<script>
window.violations = 0;
document.addEventListener('securitypolicyviolation', () => { window.violations++; });
const holder = document.getElementsByTagNameNS('http://www.w3.org/1999/xhtml', 'div')[0];
for (let i = 2; i &lt; 5; i++) {
  const frame = document.createElementNS('http://www.w3.org/1999/xhtml', 'iframe');
  frame.src = 'https://example.org/svg' + i;
  holder.appendChild(frame);
}
</script>
</svg>)");
  // Each frame ends one of two ways: the engine refuses it by the document's
  // policy (the page counts it), or the hook is asked and refuses it (one
  // line). Opened, it would show as an "open" event.
  const int frames = 5;
  DriveSession session({.url = "https://veltrano.com/drawing.svg",
                        .script = "await new Promise((resolve) => {"
                                  "  const check = () => violations >= 5 ? resolve()"
                                  "    : document.addEventListener('securitypolicyviolation', check, { once: true });"
                                  "  check(); });"
                                  "return violations;",
                        .until = {"never"},
                        .serve = site.path(),
                        .timeout_seconds = 60});
  // There are two ways to settle: five frames show up as opened or as refused on stderr, or the
  // script returns, which it does after five violations. Opened frames count as handled on
  // purpose, so that a failure ends the wait early and is then reported by the check below.
  const bool settled = session.wait_until([&](const DriveResult& so_far) {
    int handled = 0;
    for (const auto& e : so_far.of("open")) handled += e["address"].get<std::string>().starts_with("https://example.org/svg");
    for (const auto& e : so_far.of("stderr")) {
      handled += e["line"].get<std::string>().starts_with("veltrano: did not open https://example.org/svg");
    }
    return handled >= frames || !so_far.of("result").empty();
  }, std::chrono::seconds(60));
  const auto run = session.close();
  // Asserted after `close()`, so that a failure prints the record of the complete run.
  ASSERT_TRUE(settled) << run.dump();
  EXPECT_TRUE(opened(run).empty()) << run.dump();
  // The shell may or may not have been asked about these frames; where it was, the answer must
  // have been no.
  for (const auto& navigation : run.of("navigation")) {
    if (navigation["url"].get<std::string>().starts_with("https://example.org/")) {
      EXPECT_FALSE(navigation["allowed"].get<bool>()) << navigation;
    }
  }
}

}  // namespace
}  // namespace veltrano::e2e
