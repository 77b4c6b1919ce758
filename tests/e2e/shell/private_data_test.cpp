// Who else on the machine can read the web application's cookies and storage.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "e2e/support/driver.h"

namespace veltrano::e2e {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// True when a user other than the owner can reach `file`: it is readable by
// others and every folder from `top` down to it lets others through. (What
// is above `top` is the test's own temporary home, always closed.)
bool others_can_read(const fs::path& top, const fs::path& file) {
  if (!(mode_of(file) & S_IROTH)) return false;
  for (fs::path folder = file.parent_path();; folder = folder.parent_path()) {
    if (!(mode_of(folder) & S_IXOTH)) return false;
    if (folder == top || folder == folder.parent_path()) return true;
  }
}

TEST(PrivateData, DataCacheAndStateFoldersAre0700EvenWhenTheyWereOpenBefore) {
  TempDir home;
  const fs::path data = home.path() / ".local/share/veltrano-desktop";
  const fs::path cache = home.path() / ".cache/veltrano-desktop";
  const fs::path state = home.path() / ".local/state/veltrano-desktop";
  // An earlier run under a usual umask left the data folder open.
  fs::create_directories(data);
  fs::permissions(data, fs::perms(0755));
  const mode_t saved = ::umask(022);
  auto run = drive({.page = "<!doctype html><title>Store</title>",
                    .script = "document.cookie = 'kept=yes; max-age=3600; secure; path=/';"
                              "localStorage.setItem('k', 'v');"
                              "return document.cookie;",
                    .home = home.path()});
  ::umask(saved);
  ASSERT_EQ(run.result(), "kept=yes") << run.dump();
  EXPECT_EQ(run.status, 0) << run.dump();

  EXPECT_EQ(mode_of(data), 0700);
  EXPECT_EQ(mode_of(cache), 0700);
  EXPECT_EQ(mode_of(state), 0700);
  ASSERT_TRUE(fs::exists(data / "cookies.sqlite"));
  std::size_t files = 0;
  for (const fs::path& top : {data, cache}) {
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
      if (!entry.is_regular_file()) continue;
      ++files;
      EXPECT_FALSE(others_can_read(top, entry.path())) << entry.path();
    }
  }
  EXPECT_GT(files, 1u) << "the page stored nothing";
}

}  // namespace
}  // namespace veltrano::e2e
