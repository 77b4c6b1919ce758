// Downloads from a home-domain page, through the page driver: files land in
// a fresh XDG Downloads folder under safe names of their own, a notification
// arrives at the test notification server, and a click on it shows the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "e2e/support/driver.h"
#include "e2e/support/private_bus.h"
#include "e2e/support/process.h"
#include "e2e/support/service_process.h"

namespace veltrano::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string notification_server = "tools/notification-server/veltrano-notification-server";
const std::string fake_desktop = "tools/fake-desktop/veltrano-fake-desktop";

std::string read(const fs::path& file) {
  std::ostringstream text;
  text << std::ifstream(file, std::ios::binary).rdbuf();
  return text.str();
}

std::set<std::string> names(const fs::path& dir) {
  std::set<std::string> out;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) out.insert(entry.path().filename().string());
  return out;
}

// A page of links to download, a server that sends some as attachments and
// breaks one off half-way, and a home whose XDG Downloads folder does not
// exist yet.
class Downloads : public ::testing::Test {
 protected:
  PrivateBus bus{true};
  TempDir site, home;
  fs::path folder = home.path() / "Downloads";

  void SetUp() override {
    ASSERT_TRUE(bus.started());
    site.write("app/index.html", "<!doctype html><title>Files</title><p>files</p>");
    site.write("files/report.csv", "a,b\n1,2\n");
    site.write("files/export", "exported\n");
    site.write("files/archive.zip", "PK\x03\x04");
    site.write("files/big.bin", std::string(200000, 'x'));
    site.write("_headers",
               "/files/export Content-Disposition: attachment; filename=\"data.txt\"\n"
               "/files/newline Content-Disposition: attachment; filename*=UTF-8''evil%0Aname.txt\n"
               "/files/dots Content-Disposition: attachment; filename=\"../../.profile\"\n");
    site.write("files/newline", "n\n");
    site.write("files/dots", "d\n");
    site.write("_break_off", "/files/big.bin\n");
    home.write(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
  }

  // Clicks a link for each (address, download name or null), one after the
  // other as a user would: the next once the last one's notification came.
  // (A click made while the last one is still a navigation cancels it.)
  // `before_the_end` runs while the shell is still up.
  DriveResult download(const json& links, ServiceProcess* server = nullptr,
                       const std::function<void()>& before_the_end = {}) {
    std::optional<ServiceProcess> own_server;
    if (!server) server = &own_server.emplace(notification_server, bus.address(), std::vector<std::string>{});
    EXPECT_TRUE(server->ready());
    DriveSession session({.url = "https://veltrano.com/app/", .script = "return 0;", .serve = site.path(),
                          .home = home.path(), .control = true});
    EXPECT_FALSE(session.wait_for(is_event("result")).is_null()) << session.so_far().dump();
    TempDir scripts;
    for (std::size_t i = 0; i < links.size(); ++i) {
      const auto file = scripts.write("click" + std::to_string(i) + ".js", "const [href, name] = " + links[i].dump() + R"(;
        const a = document.createElement('a');
        a.href = href;
        if (name !== null) a.download = name;
        document.body.append(a);
        a.click();
        return href;)");
      session.send("script " + file.string());
      EXPECT_TRUE(session.wait_until([&](const DriveResult& r) { return r.of("notification").size() > i; }))
          << session.so_far().dump();
    }
    if (before_the_end) before_the_end();
    return session.finish();
  }

  static std::vector<std::string> titles(const DriveResult& run) {
    std::vector<std::string> out;
    for (const auto& n : run.of("notification")) out.push_back(n["title"]);
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Downloads, ADownloadLinkAnAttachmentAndWhatThePageCannotShowLandInTheDownloadsFolder) {
  auto run = download(json::array({json::array({"/files/report.csv", "report.csv"}),
                                   json::array({"/files/export", nullptr}),
                                   json::array({"/files/archive.zip", nullptr})}));
  EXPECT_EQ(names(folder), (std::set<std::string>{"report.csv", "data.txt", "archive.zip"})) << run.dump();
  EXPECT_EQ(read(folder / "report.csv"), "a,b\n1,2\n");
  EXPECT_EQ(read(folder / "data.txt"), "exported\n");
  EXPECT_EQ(titles(run),
            (std::vector<std::string>{"Downloaded archive.zip", "Downloaded data.txt", "Downloaded report.csv"}));
  EXPECT_TRUE(run.of("stderr").empty()) << run.dump();
}

TEST_F(Downloads, TheSameNameAgainGetsANumberAndNothingIsOverwritten) {
  fs::create_directories(folder);
  std::ofstream(folder / "report.csv") << "the user's own";
  auto run = download(json::array({json::array({"/files/report.csv", "report.csv"})}));
  auto again = download(json::array({json::array({"/files/report.csv", "report.csv"})}));
  EXPECT_EQ(names(folder), (std::set<std::string>{"report.csv", "report (1).csv", "report (2).csv"}));
  EXPECT_EQ(read(folder / "report.csv"), "the user's own");
  EXPECT_EQ(read(folder / "report (1).csv"), "a,b\n1,2\n");
  EXPECT_EQ(titles(run), std::vector<std::string>{"Downloaded report (1).csv"}) << run.dump();
  EXPECT_EQ(read(folder / "report (2).csv"), "a,b\n1,2\n");
  EXPECT_EQ(titles(again), std::vector<std::string>{"Downloaded report (2).csv"}) << again.dump();
}

TEST_F(Downloads, HostileNamesStayInsideTheFolderUnderSafeNames) {
  auto run = download(json::array({json::array({"/files/report.csv", "../../.bashrc"}),
                                   json::array({"/files/report.csv", "/etc/passwd"}),
                                   json::array({"/files/report.csv", ".hidden"}),
                                   json::array({"/files/newline", nullptr}),
                                   json::array({"/files/dots", nullptr})}));
  EXPECT_EQ(names(folder), (std::set<std::string>{"bashrc", "passwd", "hidden", "evil_name.txt", "profile"}))
      << run.dump();
  EXPECT_EQ(names(home.path()), (std::set<std::string>{".cache", ".config", ".local", "Downloads"}))
      << "nothing beside the folder";
}

TEST_F(Downloads, ADownloadThatBreaksOffLeavesNoFileAndSaysSo) {
  auto run = download(json::array({json::array({"/files/big.bin", "big.bin"})}));
  EXPECT_TRUE(names(folder).empty()) << run.dump();
  ASSERT_EQ(run.of("notification").size(), 1u) << run.dump();
  EXPECT_EQ(run.of("notification")[0]["title"], "Couldn't download big.bin");
  ASSERT_EQ(run.of("stderr").size(), 1u) << run.dump();
  EXPECT_TRUE(run.of("stderr")[0]["line"].get<std::string>().starts_with("veltrano: download of big.bin failed: "));
}

TEST_F(Downloads, TheNotificationReachesTheServerAndAClickShowsTheFile) {
  ServiceProcess desktop(fake_desktop, bus.address(), {"--file-manager"});
  ASSERT_TRUE(desktop.ready());
  // The server clicks every notification it shows.
  ServiceProcess server(notification_server, bus.address(), {"--activate"});
  json notify, shown;
  auto run = download(json::array({json::array({"/files/report.csv", "report.csv"})}), &server, [&] {
    notify = server.wait_for(ServiceProcess::method("Notify"));
    shown = desktop.wait_for(ServiceProcess::method("ShowItems"));
  });
  EXPECT_EQ(notify.value("summary", ""), "Downloaded report.csv") << run.dump();
  EXPECT_EQ(shown.value("uris", json()), json::array({"file://" + (folder / "report.csv").string()})) << run.dump();
  EXPECT_EQ(run.of("reveal").size(), 1u) << run.dump();
  EXPECT_TRUE(run.of("open").empty()) << run.dump();
}

TEST_F(Downloads, WithoutAFileManagerTheClickOpensTheFolder) {
  ServiceProcess server(notification_server, bus.address(), {"--activate"});
  DriveResult run;
  {
    ASSERT_TRUE(server.ready());
    DriveSession session({.url = "https://veltrano.com/app/",
                          .script = "const a = document.createElement('a'); a.href = '/files/report.csv';"
                                    "a.download = 'report.csv'; document.body.append(a); a.click(); return 1;",
                          .serve = site.path(),
                          .home = home.path(), .control = true});
    EXPECT_TRUE(session.wait_until([](const DriveResult& r) { return !r.of("open").empty(); }))
        << session.so_far().dump();
    run = session.finish();
  }
  EXPECT_EQ(run.of("open").at(0)["address"], "file://" + folder.string()) << run.dump();
}

}  // namespace
}  // namespace veltrano::e2e
