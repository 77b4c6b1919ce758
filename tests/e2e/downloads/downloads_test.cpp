// Downloads from a home-domain page, through the page driver: files land in
// a fresh XDG Downloads folder under safe names of their own, a notification
// arrives at the test notification server, and a click on it shows the file.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "e2e/support/driver.h"
#include "e2e/support/x11.h"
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

// The processes below `root` whose command line holds `name`.
std::vector<pid_t> descendants_named(pid_t root, const std::string& name) {
  std::map<pid_t, pid_t> parents;
  std::map<pid_t, std::string> lines;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string id = entry.path().filename().string();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(id);
    const std::string stat = read(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    rest >> state >> parents[pid];
    lines[pid] = read(entry.path() / "cmdline");
  }
  std::vector<pid_t> found;
  for (const auto& [pid, line] : lines) {
    if (line.find(name) == std::string::npos) continue;
    for (pid_t up = parents[pid]; up > 1; up = parents[up]) {
      if (up == root) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

// True once the engine has written some of a download anywhere in `dir`.
bool something_written(const fs::path& dir) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(dir, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (it->is_regular_file(error) && it->file_size(error) > 0) return true;
  }
  return false;
}

// A page of links to download, a server that sends some as attachments and
// breaks one off half-way, and a home whose XDG Downloads folder does not
// exist yet.
class Downloads : public ::testing::Test {
 protected:
  PrivateBus bus{true};
  TempDir site, home, scripts;
  int scripts_run = 0;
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

  // Starts the shell on the home page, with a notification server of its
  // own unless one is given, lets `steps` steer it, and ends it.
  DriveResult in_session(const std::function<void(DriveSession&)>& steps, ServiceProcess* server = nullptr,
                         const std::string& url = "https://veltrano.com/app/") {
    std::optional<ServiceProcess> own_server;
    if (!server) server = &own_server.emplace(notification_server, bus.address(), std::vector<std::string>{});
    EXPECT_TRUE(server->ready());
    // Generous: a loaded machine can take its time over the first page.
    DriveSession session({.url = url, .script = "return 0;", .serve = site.path(), .home = home.path(),
                          .timeout_seconds = 300, .control = true});
    EXPECT_FALSE(session.wait_for(is_event("result"), std::chrono::seconds(120)).is_null())
        << session.so_far().dump();
    steps(session);
    return session.finish();
  }

  // Runs `body` (of an async function) in the page.
  void run_script(DriveSession& session, const std::string& body) {
    const auto file = scripts.write("script" + std::to_string(scripts_run++) + ".js", body);
    session.send("script " + file.string());
  }

  // A click on a new link to [address, download name or null].
  static std::string click(const json& link) {
    return "const [href, name] = " + link.dump() + R"(;
      const a = document.createElement('a');
      a.href = href;
      if (name !== null) a.download = name;
      document.body.append(a);
      a.click();
      return href;)";
  }

  static bool notified(DriveSession& session, std::size_t count) {
    return session.wait_until([&](const DriveResult& r) { return r.of("notification").size() >= count; },
                              std::chrono::seconds(60));
  }

  // Clicks a link for each (address, download name or null), one after the
  // other as a user would: the next once the last one's notification came.
  // (A click made while the last one is still a navigation cancels it.)
  // `before_the_end` runs while the shell is still up.
  DriveResult download(const json& links, ServiceProcess* server = nullptr,
                       const std::function<void()>& before_the_end = {}) {
    return in_session(
        [&](DriveSession& session) {
          for (std::size_t i = 0; i < links.size(); ++i) {
            run_script(session, click(links[i]));
            EXPECT_TRUE(notified(session, i + 1)) << session.so_far().dump();
          }
          if (before_the_end) before_the_end();
        },
        server);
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
  // Two runs: a page may start only three downloads by itself in a row.
  auto run = download(json::array({json::array({"/files/report.csv", "../../.bashrc"}),
                                   json::array({"/files/report.csv", "/etc/passwd"}),
                                   json::array({"/files/report.csv", ".hidden"})}));
  auto rest = download(json::array({json::array({"/files/newline", nullptr}), json::array({"/files/dots", nullptr})}));
  EXPECT_EQ(names(folder), (std::set<std::string>{"bashrc", "passwd", "hidden", "evil_name.txt", "profile"}))
      << run.dump() << rest.dump();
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


// Links planted where the engine or the shell would write, as an unpacked
// archive might leave them, are never written through; an earlier download
// keeps its name and its content.
TEST_F(Downloads, LinksPlantedInTheFolderAreNeverWrittenThrough) {
  fs::create_directories(folder);
  const fs::path victim = home.write("victim", "precious");
  const fs::path other = home.write("other", "also precious");
  const std::set<std::string> planted{"report.csv.part.wkdownload", "report.csv.wkdownload", "report.csv.part",
                                      "data.txt", "archive.zip"};
  for (const char* name : {"report.csv.part.wkdownload", "report.csv.wkdownload", "report.csv.part"}) {
    fs::create_symlink(victim, folder / name);
  }
  fs::create_symlink(other, folder / "data.txt");
  std::ofstream(folder / "archive.zip") << "an earlier download";
  auto run = download(json::array({json::array({"/files/report.csv", "report.csv"}),
                                   json::array({"/files/export", nullptr}),
                                   json::array({"/files/archive.zip", nullptr})}));
  EXPECT_EQ(read(victim), "precious") << run.dump();
  EXPECT_EQ(read(other), "also precious");
  for (const auto& name : planted) {
    EXPECT_EQ(fs::is_symlink(folder / name), name != "archive.zip") << name;
  }
  EXPECT_EQ(read(folder / "archive.zip"), "an earlier download");
  EXPECT_EQ(read(folder / "report.csv"), "a,b\n1,2\n");
  EXPECT_EQ(read(folder / "data (1).txt"), "exported\n");
  EXPECT_EQ(read(folder / "archive (1).zip"), "PK\x03\x04");
  std::set<std::string> expected = planted;
  expected.insert({"report.csv", "data (1).txt", "archive (1).zip"});
  EXPECT_EQ(names(folder), expected) << "nothing renamed, nothing left behind";
}

// What a web application exports from memory (a blob: or data: link with a
// download name) lands as a file under that name, and the application stays.
TEST_F(Downloads, ExportsThePageMakesLandUnderTheirNamesAndTheAppStays) {
  const std::string make_link = R"(
    const a = document.createElement('a');
    document.body.append(a);
    a.download = name;
    a.href = href;
    a.click();
    return name;)";
  const std::vector<std::string> exports{
      "const name = 'report.csv';"
      "const href = URL.createObjectURL(new Blob(['a,b\\n1,2\\n'], {type: 'text/csv'}));" + make_link,
      "const name = 'note.txt'; const href = 'data:text/plain,hello%20there';" + make_link,
      "const name = 'backup.bin';"
      "const href = URL.createObjectURL(new Blob([new Uint8Array([0, 1, 2, 255])],"
      "  {type: 'application/octet-stream'}));" + make_link,
  };
  auto run = in_session([&](DriveSession& session) {
    for (std::size_t i = 0; i < exports.size(); ++i) {
      run_script(session, exports[i]);
      EXPECT_TRUE(notified(session, i + 1)) << session.so_far().dump();
    }
  });
  EXPECT_EQ(names(folder), (std::set<std::string>{"report.csv", "note.txt", "backup.bin"})) << run.dump();
  EXPECT_EQ(read(folder / "report.csv"), "a,b\n1,2\n");
  EXPECT_EQ(read(folder / "note.txt"), "hello there");
  EXPECT_EQ(read(folder / "backup.bin"), std::string("\x00\x01\x02\xff", 4));
  for (const auto& load : run.of("load")) EXPECT_EQ(load["url"], "https://veltrano.com/app/") << run.dump();
  EXPECT_TRUE(run.of("stderr").empty()) << run.dump();
}

// A page that starts downloads by itself (from its own code as it loads, in
// frames of their own so that none cancels another) gets three; the rest are
// dropped with one line.
TEST_F(Downloads, APageStartsAtMostThreeDownloadsByItself) {
  std::string headers;
  for (int i = 0; i < 5; ++i) {
    site.write("files/auto" + std::to_string(i), "auto\n");
    headers += "/files/auto" + std::to_string(i) + " Content-Disposition: attachment; filename=\"auto" +
               std::to_string(i) + ".txt\"\n";
  }
  site.write("_headers", headers);
  site.write("burst/index.html", R"(<!doctype html><title>Burst</title><script>
    for (let i = 0; i < 5; i++) {
      const frame = document.createElement('iframe');
      frame.src = '/files/auto' + i;
      document.documentElement.append(frame);
    }
  </script>)");
  auto run = in_session(
      [&](DriveSession& session) {
        EXPECT_TRUE(notified(session, 3)) << session.so_far().dump();
        EXPECT_TRUE(session.wait_until([](const DriveResult& r) { return !r.of("stderr").empty(); },
                                       std::chrono::seconds(60)))
            << session.so_far().dump();
      },
      nullptr, "https://veltrano.com/burst/");
  EXPECT_EQ(names(folder).size(), 3u) << run.dump();
  ASSERT_EQ(run.of("stderr").size(), 1u) << run.dump();
  EXPECT_EQ(run.of("stderr")[0]["line"],
            "veltrano: did not download files the page started: more than 3 in 10 seconds without a user action");
  EXPECT_EQ(run.of("notification").size(), 3u);
}

TEST_F(Downloads, AFolderThatCannotBeMadeSaysSo) {
  home.write("Downloads", "a file where the folder should be");
  auto run = download(json::array({json::array({"/files/report.csv", "report.csv"})}));
  ASSERT_EQ(run.of("notification").size(), 1u) << run.dump();
  EXPECT_EQ(run.of("notification")[0]["title"], "Couldn't download report.csv");
  ASSERT_EQ(run.of("stderr").size(), 1u) << run.dump();
  EXPECT_TRUE(run.of("stderr")[0]["line"].get<std::string>().starts_with(
      "veltrano: download of report.csv failed: cannot make " + folder.string()))
      << run.dump();
  EXPECT_EQ(read(folder), "a file where the folder should be");
}

// A transfer held half-way by the server, for the two ways a download can
// be left running: the engine's network process dies, or the shell ends.
class HeldDownload : public Downloads {
 protected:
  void SetUp() override {
    Downloads::SetUp();
    site.write("files/held.bin", std::string(400000, 'h'));
    site.write("_hold", "/files/held.bin\n");
  }
  void start(DriveSession& session) {
    run_script(session, click(json::array({"/files/held.bin", "held.bin"})));
    EXPECT_TRUE(wait_for([&] { return something_written(folder); }, 60)) << session.so_far().dump();
  }
};

// WebKit tells a download nothing when its network process ends: the
// shell watches that process itself.
TEST_F(HeldDownload, WhenTheNetworkProcessGoesItsFilesGoAndItSaysSo) {
  auto run = in_session([&](DriveSession& session) {
    start(session);
    const auto network = descendants_named(session.pid(), "WebKitNetworkProcess");
    ASSERT_FALSE(network.empty());
    for (pid_t pid : network) ::kill(pid, SIGKILL);
    EXPECT_TRUE(notified(session, 1)) << session.so_far().dump();
  });
  EXPECT_TRUE(names(folder).empty()) << run.dump();
  ASSERT_EQ(run.of("notification").size(), 1u) << run.dump();
  EXPECT_EQ(run.of("notification")[0]["title"], "Couldn't download held.bin");
}

TEST_F(HeldDownload, WhenTheShellEndsItsFilesGo) {
  auto run = in_session([&](DriveSession& session) { start(session); });
  EXPECT_TRUE(names(folder).empty()) << run.dump();
}

// As the session does at log-out: the shell ends as when its window closes.
TEST_F(HeldDownload, WhenTheSessionEndsTheShellItsFilesGoToo) {
  auto run = in_session([&](DriveSession& session) {
    start(session);
    ::kill(session.pid(), SIGTERM);
    const auto asked = std::chrono::steady_clock::now();
    // Nothing matches: this reads on until the driver has ended.
    EXPECT_TRUE(session.wait_for([](const json&) { return false; }, std::chrono::seconds(60)).is_null());
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(60)) << "ended by the signal";
  });
  EXPECT_EQ(run.status, 0) << run.dump();
  EXPECT_TRUE(names(folder).empty()) << run.dump();
}

}  // namespace
}  // namespace veltrano::e2e
