// Links in the real web view: home-domain pages stay in the window, every
// other address goes to the system opener (recorded by the driver).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "e2e/support/driver.h"

namespace veltrano::e2e {
namespace {

using nlohmann::json;

std::vector<std::string> opened(const DriveResult& run) {
  std::vector<std::string> addresses;
  for (const auto& e : run.of("open")) addresses.push_back(e["address"]);
  return addresses;
}

std::optional<bool> decision_for(const DriveResult& run, const std::string& url) {
  for (const auto& e : run.of("navigation")) {
    if (e["url"] == url) return e["allowed"].get<bool>();
  }
  return std::nullopt;
}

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
  return "document.getElementById('" + id + "').click(); await new Promise(r => setTimeout(r, 0));";
}

TEST(Links, ForeignLinksOpenInTheSystemBrowserAndThePageStays) {
  for (const char* id : {"foreign", "img"}) {
    SCOPED_TRACE(id);
    const std::string expected = std::string(id) == "img" ? "https://example.org/pic" : "https://example.org/read";
    auto run = drive({.page = links_page, .script = click(id) + "return location.href;"});
    EXPECT_EQ(run.result(), "https://veltrano.com/app") << run.dump();
    EXPECT_EQ(opened(run), std::vector<std::string>{expected}) << run.dump();
    EXPECT_EQ(decision_for(run, expected), false);
    EXPECT_EQ(run.of("load").size(), 2u) << "no new page load:\n" << run.dump();
  }
}

TEST(Links, WindowOpenOfAForeignAddressReturnsNullAndOpensIt) {
  auto run = drive({.page = links_page,
                    .script = "const w = window.open('https://example.org/pop', 'x', 'width=100');"
                              "await new Promise(r => setTimeout(r, 0)); return [w === null, location.href];"});
  EXPECT_EQ(run.result(), json::array({true, "https://veltrano.com/app"})) << run.dump();
  EXPECT_EQ(opened(run), std::vector<std::string>{"https://example.org/pop"});
}

TEST(Links, MailAndTelephoneAddressesGoToTheSystemHandler) {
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
  EXPECT_TRUE(opened(run).empty());
  EXPECT_TRUE(run.of("stderr").empty());
}

TEST(Links, HomeLinksWithOtherTargetsDoNothing) {
  auto run = drive({.page = links_page, .script = click("caps") + click("named") + "return location.href;"});
  EXPECT_EQ(run.result(), "https://veltrano.com/app") << run.dump();
  EXPECT_FALSE(decision_for(run, "https://veltrano.com/caps"));
  EXPECT_FALSE(decision_for(run, "https://veltrano.com/named"));
  EXPECT_TRUE(opened(run).empty());
}

TEST(Links, BlankHomeLinksAndDataLinksNavigateInPlace) {
  for (const char* id : {"blank", "data"}) {
    SCOPED_TRACE(id);
    const std::string target = std::string(id) == "blank" ? "https://veltrano.com/other" : "data:text/plain,hello";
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
  EXPECT_EQ(run.of("result").at(0)["value"], json::array({true, "https://veltrano.com/app"})) << run.dump();
  EXPECT_FALSE(decision_for(run, "https://veltrano.com/same"));
  EXPECT_EQ(decision_for(run, "https://veltrano.com/self"), true) << run.dump();
}

TEST(Links, TheHandlerInstallsOnceEvenWhenEvaluatedTwice) {
  // Evaluate the handler again in the same document, as a history step that
  // restores a page does, and count what it adds.
  std::ifstream in(std::string(VELTRANO_SOURCE_DIR) + "/src/scripts/link_handler.js");
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string placeholder = "__TEMPLATE_HOME_DOMAIN__";
  for (auto at = source.find(placeholder); at != std::string::npos; at = source.find(placeholder))
    source.replace(at, placeholder.size(), "\"veltrano.com\"");
  auto run = drive({.page = links_page,
                    .script = "const before = window.open; let added = 0;"
                              "const add = document.addEventListener;"
                              "document.addEventListener = function (...a) { added++; return add.apply(this, a); };"
                              "(0, eval)(" + json(source).dump() + ");" +
                              "document.addEventListener = add;" + click("foreign") +
                              "return [added, before === window.open];"});
  EXPECT_EQ(run.result(), json::array({0, true})) << run.dump();
  EXPECT_EQ(opened(run), std::vector<std::string>{"https://example.org/read"}) << "one listener, one hand-over";
}

TEST(Links, AFailingOpenerWritesOneLinePerRefusedNavigation) {
  auto run = drive({.page = links_page,
                    .script = click("foreign") + click("mail") + "return 1;",
                    .extra_args = {"--opener-fails", "No such file or directory (os error 2)"}});
  std::vector<std::string> lines;
  for (const auto& e : run.of("stderr")) lines.push_back(e["line"]);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "veltrano: failed to open https://example.org/read in system browser: No such file or "
                       "directory (os error 2)",
                       "veltrano: failed to open mailto:someone@example.org in system browser: No such file or "
                       "directory (os error 2)"}))
      << run.dump();
}

class ServedSite : public ::testing::Test {
 protected:
  TempDir site;
  void SetUp() override {
    site.write("app/index.html",
               "<!doctype html><title>App</title><iframe id=f src='https://example.org/embed'></iframe>");
    site.write("start/index.html", "<!doctype html><title>Start</title><p>start</p>");
    site.write("_redirects", "/away 302 https://example.org/landing\n");
  }
};

TEST_F(ServedSite, AForeignFrameIsNotLoadedAndOpensAtEachLoadOfItsPage) {
  auto run = drive({.url = "https://veltrano.com/app/",
                    .script = "location.reload(); return 1;",
                    .until = {"open"},
                    .then_script = "return document.getElementById('f').contentWindow.location.href;",
                    .serve = site.path()});
  EXPECT_EQ(opened(run), (std::vector<std::string>{"https://example.org/embed", "https://example.org/embed"}))
      << run.dump();
  auto results = run.of("result");
  ASSERT_EQ(results.size(), 2u) << run.dump();
  EXPECT_EQ(results[1]["value"], "about:blank") << "the frame never left its blank document";
}

TEST_F(ServedSite, AServerRedirectToAForeignHostIsRefusedAndOpened) {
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
  EXPECT_EQ(results[1]["value"], "https://veltrano.com/start/");
}

}  // namespace
}  // namespace veltrano::e2e
