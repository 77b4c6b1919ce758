// The download flow on a real folder: reserved partial files, final names
// that never overwrite, failures that leave nothing, notifications whose
// click shows the file.
#include "downloads/download_limits.h"
#include "downloads/downloads.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

namespace veltrano {
namespace {

namespace fs = std::filesystem;
using platform::DownloadEnd;
using platform::DownloadRequest;

// A notification centre in memory that lets the test click and dismiss.
class FakeCentre final : public platform::NotificationCenter {
 public:
  void set_delegate(platform::DeliveryDelegate* delegate) override {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
  }
  void deliver(platform::PostedNotification notification) override {
    std::lock_guard lock(mutex_);
    posted.push_back(notification);
  }
  void remove_delivered(const support::Uuid& identifier) override {
    std::lock_guard lock(mutex_);
    removed.push_back(identifier);
  }
  void activate(const support::Uuid& id) { delegate()->activated(id); }
  void dismiss(const support::Uuid& id) { delegate()->dismissed(id); }
  void confirm(const support::Uuid& id) { delegate()->delivered(id); }

  std::vector<platform::PostedNotification> posted;
  std::vector<support::Uuid> removed;

 private:
  platform::DeliveryDelegate* delegate() {
    std::lock_guard lock(mutex_);
    return delegate_;
  }
  std::mutex mutex_;
  platform::DeliveryDelegate* delegate_ = nullptr;
};

class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "veltrano-downloads-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }
  // Every name in `dir`, sorted.
  std::set<std::string> names(const fs::path& dir) const {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) out.insert(entry.path().filename().string());
    return out;
  }

 private:
  fs::path root_;
};

std::string read(const fs::path& file) {
  std::ostringstream text;
  text << std::ifstream(file, std::ios::binary).rdbuf();
  return text.str();
}

void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

struct Fixture {
  Folder folder;
  fs::path downloads = folder.root() / "Downloads";
  std::shared_ptr<FakeCentre> centre = std::make_shared<FakeCentre>();
  std::shared_ptr<SharedNotificationCenter> shared = std::make_shared<SharedNotificationCenter>(centre);
  std::mutex mutex;
  std::vector<std::string> lines, revealed, opened;
  std::shared_ptr<Downloads> service = std::make_shared<Downloads>(
      DownloadServices{
          // The shell's rule, as far as these tests need it.
          .is_home_page = [](std::string_view page) { return page.starts_with("https://veltrano.com/"); },
          .folder = [this] { return downloads; },
          .write_error_line = [this](std::string_view line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
          },
          .reveal_items = [this](const std::vector<std::string>& paths) -> std::expected<void, std::string> {
            std::lock_guard lock(mutex);
            // The file manager is away for one file of the tests.
            if (paths.at(0).find("unshown") != std::string::npos) return std::unexpected("no file manager");
            revealed.insert(revealed.end(), paths.begin(), paths.end());
            return {};
          },
          .open_address = [this](std::string_view address) -> std::expected<void, std::string> {
            std::lock_guard lock(mutex);
            opened.emplace_back(address);
            return {};
          },
          .application = "com.veltrano.desktop",
      },
      shared);

  // As a click of the user's starts it, unless said otherwise.
  DownloadRequest from_home(std::string name, bool user_action = true) {
    return {.page_address = "https://veltrano.com/app",
            .source_address = "https://veltrano.com/files/x",
            .suggested_name = std::move(name),
            .user_action = user_action};
  }
  // Begins a download and writes `content` where the platform would.
  std::string run(const std::string& name, const std::string& content) {
    auto path = service->begin(from_home(name));
    EXPECT_TRUE(path) << name;
    if (!path) return "";
    write(*path, content);
    service->end({.path = *path, .complete = true, .reason = ""});
    return *path;
  }
  // Waits until the click's worker has run.
  void settle() { service.reset(); }
};

TEST(Downloads, ADownloadIsWrittenInAPrivateFolderAndTakesItsNameOnlyWhenComplete) {
  Fixture f;
  const auto path = f.service->begin(f.from_home("report.csv"));
  ASSERT_TRUE(path);
  const fs::path file(*path);
  const fs::path own = file.parent_path();
  EXPECT_EQ(file.filename(), "report.csv");
  EXPECT_EQ(own.parent_path(), f.downloads);
  EXPECT_TRUE(own.filename().string().starts_with(".veltrano-download-")) << own;
  struct stat mode {};
  ASSERT_EQ(::lstat(own.c_str(), &mode), 0);
  EXPECT_TRUE(S_ISDIR(mode.st_mode));
  EXPECT_EQ(mode.st_mode & 07777, 0700u) << "no one else may plant anything in it";
  EXPECT_TRUE(fs::is_empty(own));
  EXPECT_FALSE(fs::exists(f.downloads / "report.csv"));

  write(file, "a,b\n1,2\n");
  f.service->end({.path = *path, .complete = true, .reason = ""});
  EXPECT_EQ(f.folder.names(f.downloads), std::set<std::string>{"report.csv"}) << "the private folder is gone";
  EXPECT_EQ(read(f.downloads / "report.csv"), "a,b\n1,2\n");
  ASSERT_EQ(f.centre->posted.size(), 1u);
  EXPECT_EQ(f.centre->posted[0].title, "Downloaded report.csv");
  EXPECT_EQ(f.centre->posted[0].body, "");
  EXPECT_EQ(f.centre->posted[0].application, "com.veltrano.desktop");
  EXPECT_TRUE(f.lines.empty());
}

TEST(Downloads, ANameInUseGetsTheNextNumberAndNothingIsOverwritten) {
  Fixture f;
  fs::create_directories(f.downloads);
  write(f.downloads / "report.csv", "mine");
  fs::create_symlink("/nonexistent", f.downloads / "report (1).csv");  // a dangling link takes a name too
  f.run("report.csv", "first");
  f.run("report.csv", "second");
  EXPECT_EQ(f.folder.names(f.downloads),
            (std::set<std::string>{"report.csv", "report (1).csv", "report (2).csv", "report (3).csv"}));
  EXPECT_EQ(read(f.downloads / "report.csv"), "mine");
  EXPECT_EQ(read(f.downloads / "report (2).csv"), "first");
  EXPECT_EQ(read(f.downloads / "report (3).csv"), "second");
  ASSERT_EQ(f.centre->posted.size(), 2u);
  EXPECT_EQ(f.centre->posted[1].title, "Downloaded report (3).csv");
}

TEST(Downloads, TwoDownloadsOfOneNameAtOnceNeverShareAFile) {
  Fixture f;
  const auto a = f.service->begin(f.from_home("data.json"));
  const auto b = f.service->begin(f.from_home("data.json"));
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  // The first to end takes the name.
  write(*b, "b");
  f.service->end({.path = *b, .complete = true, .reason = ""});
  write(*a, "a");
  f.service->end({.path = *a, .complete = true, .reason = ""});
  EXPECT_EQ(read(f.downloads / "data.json"), "b");
  EXPECT_EQ(read(f.downloads / "data (1).json"), "a");
  EXPECT_EQ(f.folder.names(f.downloads), (std::set<std::string>{"data.json", "data (1).json"}));
}

TEST(Downloads, AFileThatAppearsMeanwhileIsNotOverwritten) {
  Fixture f;
  const auto partial = f.service->begin(f.from_home("notes.txt"));
  ASSERT_TRUE(partial);
  write(f.downloads / "notes.txt", "made by someone else meanwhile");
  write(*partial, "downloaded");
  f.service->end({.path = *partial, .complete = true, .reason = ""});
  EXPECT_EQ(read(f.downloads / "notes.txt"), "made by someone else meanwhile");
  EXPECT_EQ(read(f.downloads / "notes (1).txt"), "downloaded");
}

TEST(Downloads, HostileNamesStayInsideTheFolder) {
  Fixture f;
  for (const char* name : {"../../.bashrc", "/etc/passwd", ".hidden", "evil\nname.txt", "..", ""}) f.run(name, "x");
  EXPECT_EQ(f.folder.names(f.downloads),
            (std::set<std::string>{"bashrc", "passwd", "hidden", "evil_name.txt", "download", "download (1)"}));
  EXPECT_EQ(f.folder.names(f.folder.root()), std::set<std::string>{"Downloads"}) << "nothing outside the folder";
}

TEST(Downloads, AFailedDownloadLeavesNoFileAndSaysSo) {
  Fixture f;
  const auto partial = f.service->begin(f.from_home("big.iso"));
  ASSERT_TRUE(partial);
  write(*partial, "half of it");
  f.service->end({.path = *partial, .complete = false, .reason = "Connection terminated unexpectedly"});
  EXPECT_TRUE(f.folder.names(f.downloads).empty());
  ASSERT_EQ(f.centre->posted.size(), 1u);
  EXPECT_EQ(f.centre->posted[0].title, "Couldn't download big.iso");
  EXPECT_EQ(f.centre->posted[0].body, "Connection terminated unexpectedly");
  EXPECT_EQ(f.lines,
            std::vector<std::string>{"veltrano: download of big.iso failed: Connection terminated unexpectedly"});
  // An end told twice, or for a file the shell never gave out, does nothing.
  f.service->end({.path = *partial, .complete = true, .reason = ""});
  f.service->end({.path = (f.downloads / "other").string(), .complete = false, .reason = "x"});
  EXPECT_EQ(f.centre->posted.size(), 1u);
}

TEST(Downloads, AFolderThatCannotBeMadeOrWrittenSaysSo) {
  for (const bool a_file_in_the_way : {true, false}) {
    Fixture f;
    if (a_file_in_the_way) {
      write(f.downloads, "not a folder");
    } else {
      fs::create_directories(f.downloads);
      fs::permissions(f.downloads, fs::perms::owner_read | fs::perms::owner_exec);
      if (::access(f.downloads.c_str(), W_OK) == 0) continue;  // run as root: every folder can be written
    }
    EXPECT_FALSE(f.service->begin(f.from_home("report.csv")));
    ASSERT_EQ(f.centre->posted.size(), 1u) << a_file_in_the_way;
    EXPECT_EQ(f.centre->posted[0].title, "Couldn't download report.csv");
    EXPECT_NE(f.centre->posted[0].body.find(f.downloads.string()), std::string::npos) << f.centre->posted[0].body;
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_TRUE(f.lines[0].starts_with("veltrano: download of report.csv failed: ")) << f.lines[0];
    fs::permissions(f.downloads, fs::perms::owner_all);
  }
}

TEST(Downloads, TheFilesOfDownloadsStillRunningGoWhenTheShellEnds) {
  Fixture f;
  const auto a = f.service->begin(f.from_home("a.iso"));
  const auto b = f.service->begin(f.from_home("b.iso"));
  ASSERT_TRUE(a && b);
  write(*a, "part of a");
  write(fs::path(*b).string() + ".wkdownload", "the engine's own file");
  f.service->abandon_running();
  EXPECT_TRUE(f.folder.names(f.downloads).empty());
  // The engine may still report one; nothing is left to finish.
  f.service->end({.path = *a, .complete = true, .reason = ""});
  EXPECT_TRUE(f.folder.names(f.downloads).empty());
  EXPECT_TRUE(f.centre->posted.empty());
}

TEST(Downloads, AfterThreeWithoutAUserActionTheRestAreDroppedWithOneLine) {
  Fixture f;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(f.service->begin(f.from_home("auto.txt", false))) << i;
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(f.service->begin(f.from_home("auto.txt", false))) << i;
  EXPECT_EQ(f.lines, std::vector<std::string>{std::string(downloads_dropped_line)});
  EXPECT_TRUE(f.service->begin(f.from_home("asked.txt"))) << "what the user asks for always starts";
  EXPECT_EQ(f.lines.size(), 1u);
}

TEST(DownloadLimits, ThreeWithoutAUserActionInTenSecondsThenOneLinePerRunOfDrops) {
  using Admit = DownloadLimits::Admit;
  struct Step {
    int at_ms;
    bool user_action;
    Admit admit;
  };
  const Step steps[] = {
      {0, false, Admit::start},        {100, false, Admit::start},        {200, true, Admit::start},
      {300, false, Admit::start},      {400, false, Admit::drop_and_say}, {500, false, Admit::drop},
      {600, true, Admit::start},       {700, false, Admit::drop_and_say},  // a new run after a user action
      {9999, false, Admit::drop},      {10000, false, Admit::start},       // the first has left the window
      {10050, false, Admit::drop_and_say}, {10100, false, Admit::start},  {10300, false, Admit::start},
      {10301, false, Admit::drop_and_say},
  };
  const support::SteadyTime start{};
  support::SteadyTime now = start;
  DownloadLimits limits([&] { return now; });
  for (const auto& step : steps) {
    now = start + std::chrono::milliseconds(step.at_ms);
    EXPECT_EQ(limits.admit(step.user_action), step.admit) << step.at_ms;
  }
}

TEST(Downloads, OnlyPagesTheRuleAdmitsMayDownload) {
  for (const auto& [page, allowed] : {std::pair{"https://veltrano.com/app", true}, {"https://example.org/", false}}) {
    Fixture f;
    const auto path = f.service->begin({.page_address = page, .source_address = "blob:x", .suggested_name = "a"});
    EXPECT_EQ(path.has_value(), allowed) << page;
    EXPECT_EQ(f.lines.size(), allowed ? 0u : 1u) << page;
  }
}

TEST(Downloads, ClickingTheNotificationShowsTheFileOrFallsBackToTheFolder) {
  Fixture f;
  f.run("report.csv", "x");
  f.centre->confirm(f.centre->posted[0].identifier);
  f.centre->activate(f.centre->posted[0].identifier);
  f.run("unshown.txt", "y");
  f.centre->activate(f.centre->posted[1].identifier);
  f.settle();
  EXPECT_EQ(f.revealed, std::vector<std::string>{(f.downloads / "report.csv").string()});
  EXPECT_EQ(f.opened, std::vector<std::string>{"file://" + f.downloads.string()});
  EXPECT_EQ(f.centre->removed.size(), 2u) << "a clicked notification is taken off the screen";
}

TEST(FileAddress, PercentEncodesWhatAnAddressCannotHold) {
  EXPECT_EQ(file_address("/home/a b/100%/x#y?z"), "file:///home/a%20b/100%25/x%23y%3Fz");
  EXPECT_EQ(file_address("/tmp/é"), "file:///tmp/%C3%A9");
}

// The page's delegate and the shell's own notifications on one centre.
struct RecordingDelegate final : platform::DeliveryDelegate {
  std::vector<std::string> heard;
  void delivered(const support::Uuid&) override { heard.push_back("delivered"); }
  void activated(const support::Uuid&) override { heard.push_back("activated"); }
  void dismissed(const support::Uuid&) override { heard.push_back("dismissed"); }
};

TEST(SharedNotificationCenter, ThePageHearsOnlyOfItsOwnNotifications) {
  auto centre = std::make_shared<FakeCentre>();
  SharedNotificationCenter shared(centre);
  RecordingDelegate page;
  shared.set_delegate(&page);
  const support::Uuid page_id = *support::random_uuid();
  const support::Uuid own_id = *support::random_uuid();
  int clicks = 0;
  shared.deliver({.identifier = page_id, .title = "page"});
  shared.deliver_own({.identifier = own_id, .title = "own"}, [&] { ++clicks; });
  ASSERT_EQ(centre->posted.size(), 2u);

  for (const auto& id : {page_id, own_id}) {
    centre->confirm(id);
    centre->activate(id);
  }
  centre->activate(own_id);  // a second click does nothing, and nothing reaches the page
  centre->dismiss(own_id);
  centre->dismiss(page_id);
  EXPECT_EQ(page.heard, (std::vector<std::string>{"delivered", "activated", "dismissed"}));
  EXPECT_EQ(clicks, 1);
  shared.set_delegate(nullptr);
  centre->activate(page_id);
  EXPECT_EQ(page.heard.size(), 3u);
}

TEST(SharedNotificationCenter, RemembersOnlyTheNewestOwnNotifications) {
  auto centre = std::make_shared<FakeCentre>();
  SharedNotificationCenter shared(centre);
  int clicks = 0;
  std::vector<support::Uuid> ids;
  for (std::size_t i = 0; i < SharedNotificationCenter::remembered_own + 1; ++i) {
    ids.push_back(*support::random_uuid());
    shared.deliver_own({.identifier = ids.back()}, [&] { ++clicks; });
  }
  centre->activate(ids.front());
  EXPECT_EQ(clicks, 0) << "the oldest was forgotten";
  centre->activate(ids.back());
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace veltrano
