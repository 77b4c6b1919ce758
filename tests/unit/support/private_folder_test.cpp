/*
 * Checks make_private_folder on the real file system by reading back permission bits with stat.
 * The cases are a folder created along with its parent, an existing folder that is too open, and a
 * regular file in the way. Each runs in a scratch folder that is removed when the test ends.
 */
#include "support/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace veltrano::support {
namespace {

namespace fs = std::filesystem;

struct ScratchFolder {
  fs::path path = fs::temp_directory_path() / ("private-folder-" + std::to_string(::getpid()));
  ScratchFolder() { fs::create_directories(path); }
  ~ScratchFolder() { fs::remove_all(path); }
};

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // Drops the file type bits, so the result can be compared directly with a mode such as 0700.
  return info.st_mode & 07777;
}

// Restores the umask the test runner had.
struct UsualUmask {
  // umask returns the old mask while setting the new one. Under 022 a folder created with mode
  // 0777 would come out as 0755, so a result of 0700 cannot be the mask's doing.
  mode_t saved = ::umask(022);
  ~UsualUmask() { ::umask(saved); }
};

TEST(PrivateFolder, NewFoldersAndTheirMissingParentsAre0700UnderAUsualUmask) {
  ScratchFolder scratch;
  UsualUmask umask;
  const fs::path folder = scratch.path / "share" / "app";
  ASSERT_TRUE(make_private_folder(folder.string()));
  EXPECT_EQ(mode_of(folder), 0700);
  EXPECT_EQ(mode_of(scratch.path / "share"), 0700);
}

TEST(PrivateFolder, AnOpenFolderIsTightenedAndItsExistingParentLeftAlone) {
  ScratchFolder scratch;
  UsualUmask umask;
  fs::permissions(scratch.path, fs::perms(0755));
  const fs::path folder = scratch.path / "app";
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms(0755));
  ASSERT_TRUE(make_private_folder(folder.string()));
  EXPECT_EQ(mode_of(folder), 0700);
  EXPECT_EQ(mode_of(scratch.path), 0755);
  ASSERT_TRUE(make_private_folder(folder.string())) << "a second time changes nothing";
  EXPECT_EQ(mode_of(folder), 0700);
}

TEST(PrivateFolder, AFileInTheWayIsAFailureThatNamesIt) {
  ScratchFolder scratch;
  const fs::path file = scratch.path / "app";
  { std::FILE* f = std::fopen(file.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  auto made = make_private_folder(file.string());
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), file.string() + " is not a folder");
  // A path below a regular file must fail as well, since its parent cannot be made a folder.
  EXPECT_FALSE(make_private_folder((file / "below").string()));
}

}  // namespace
}  // namespace veltrano::support
