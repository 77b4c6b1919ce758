// "An application is installed under the identifier": a desktop entry in
// one of the XDG data directories.
#include "notifications/desktop_entry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <unistd.h>

namespace veltrano::notifications {
namespace {

namespace fs = std::filesystem;

// Exercises the two steps that decide whether an application is installed. xdg_data_dirs turns
// HOME, XDG_DATA_HOME and XDG_DATA_DIRS into an ordered list of directories, read here from a map
// instead of the process environment. desktop_entry_installed then looks through such a list, here
// a small tree that the fixture builds before each test and deletes after it.
EnvironmentLookup environment(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> std::optional<std::string> {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(XdgDataDirs, DefaultsAndOverrides) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<fs::path> expected;
  };
  // The user's directory comes first. An empty variable counts as unset and gets the default. In
  // the last row nothing replaces the relative XDG_DATA_HOME, and the empty piece of "x::/c" is
  // dropped.
  const Case cases[] = {
      {{{"HOME", "/home/u"}}, {"/home/u/.local/share", "/usr/local/share", "/usr/share"}},
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data"}, {"XDG_DATA_DIRS", "/a:/b/"}}, {"/data", "/a", "/b/"}},
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", ""}, {"XDG_DATA_DIRS", ""}},
       {"/home/u/.local/share", "/usr/local/share", "/usr/share"}},
      // Relative entries are ignored.
      {{{"XDG_DATA_HOME", "rel"}, {"XDG_DATA_DIRS", "x::/c"}}, {"/c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(xdg_data_dirs(environment(c.env)), c.expected);
}

class DesktopEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's tree.
    root_ = fs::temp_directory_path() / ("veltrano-desktop-entry-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "home/applications");
    fs::create_directories(root_ / "system/applications/sub");
    std::ofstream(root_ / "system/applications/com.veltrano.desktop.desktop") << "[Desktop Entry]\n";
    std::ofstream(root_ / "home/applications/org.example.desktop") << "[Desktop Entry]\n";
    fs::create_directories(root_ / "home/applications/folder.desktop");
  }
  void TearDown() override { fs::remove_all(root_); }
  std::vector<fs::path> dirs() const { return {root_ / "home", root_ / "system"}; }
  fs::path root_;
};

TEST_F(DesktopEntry, FoundInAnyDataDirectory) {
  EXPECT_TRUE(desktop_entry_installed("com.veltrano.desktop", dirs()));
  EXPECT_TRUE(desktop_entry_installed("org.example", dirs()));
  // The file name is the identifier plus ".desktop", so this asks for com.veltrano.desktop, while
  // the tree holds com.veltrano.desktop.desktop.
  EXPECT_FALSE(desktop_entry_installed("com.veltrano", dirs()));
  EXPECT_FALSE(desktop_entry_installed("folder", dirs()));  // a directory is no entry
  EXPECT_FALSE(desktop_entry_installed("", dirs()));
  EXPECT_FALSE(desktop_entry_installed("../system/applications/com.veltrano.desktop", dirs()));
  EXPECT_FALSE(desktop_entry_installed("com.veltrano.desktop", {}));
}

}  // namespace
}  // namespace veltrano::notifications
