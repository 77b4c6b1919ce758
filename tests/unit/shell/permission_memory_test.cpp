/*
 * Checks how remembered permission answers are written as text, where they are stored and how long
 * they last. The PermissionFile tests work on strings and path rules alone, with no disk involved.
 * The PermissionMemory tests write real files below a TempFolder that each test creates for itself
 * and that is removed when the test ends. Persistence is shown by opening a second memory on the
 * same path once the first is gone, and the hook tests then show stored answers steering decide()
 * and query().
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/permission_memory.h"

namespace veltrano {
namespace {

namespace fs = std::filesystem;

// Owns one fresh directory for the length of a test; the destructor deletes it with everything the
// test put inside.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable string,
    // and path_ is taken from it only after the call.
    std::string templ = (fs::temp_directory_path() / "veltrano-permissions-XXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
  }
  ~TempFolder() {
    // The error_code overload reports a failed removal through its argument; an exception leaving
    // a destructor would end the whole test run.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Returns the whole file as text, or an empty string when it cannot be opened, so a missing file
// shows up as a failed search in the caller.
std::string read(const fs::path& file) {
  std::ostringstream text;
  text << std::ifstream(file).rdbuf();
  return text.str();
}

TEST(PermissionFile, ReadsItsOwnGroupAndPassesOverWhatItCannotRead) {
  const RememberedPermissions remembered = parse_permissions(
      "# comment\n"
      "camera=block\n"                // before any group: not ours
      "[window]\nlocation=allow\n"    // another group
      "[permissions]\r\n"
      "  camera = allow \r\n"
      "microphone=block\n"
      "screen=maybe\n"                // unknown answer
      "teleport=allow\n"              // unknown kind
      "clipboard\n"                   // no value
      "=allow\n"
      "pointer-lock=allow");          // no final line feed
  // The whole map is compared, so an entry leaking in from [window] or from an unknown line fails
  // the test just as a missing one does. The carriage returns and the blanks around camera and its
  // value must be trimmed for the first entry to match.
  EXPECT_EQ(remembered, (RememberedPermissions{{Permission::camera, PermissionAnswer::allow},
                                               {Permission::microphone, PermissionAnswer::block},
                                               {Permission::pointer_lock, PermissionAnswer::allow}}));
  EXPECT_TRUE(parse_permissions("").empty());
  // A stray byte before the bracket and no closing bracket mean the group never opens, so
  // camera=allow counts as a line outside it.
  EXPECT_TRUE(parse_permissions("\xff[permissions\ncamera=allow").empty());
}

TEST(PermissionFile, WritesWhatItReadsBack) {
  const RememberedPermissions remembered{{Permission::camera, PermissionAnswer::allow},
                                         {Permission::location, PermissionAnswer::block},
                                         {Permission::website_data, PermissionAnswer::allow}};
  const std::string text = format_permissions(remembered);
  // Searching for the block instead of comparing the full text leaves room for other text around
  // it. It also fixes the spelling on disk: website_data is written with a hyphen.
  EXPECT_NE(text.find("[permissions]\ncamera=allow\nlocation=block\nwebsite-data=allow\n"), std::string::npos) << text;
  EXPECT_EQ(parse_permissions(text), remembered);
}

TEST(PermissionFile, LivesInTheXdgStateFolder) {
  // Stands in for the process environment, so no real variable is read or changed. The inner
  // lambda holds its own copy of the map, which keeps the returned c_str() pointers valid for as
  // long as the getter exists.
  const auto lookup = [](std::map<std::string, std::string> env) {
    return user_state_folder([env](const char* name) -> const char* {
      const auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    });
  };
  EXPECT_EQ(lookup({{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}), fs::path("/s/veltrano-desktop"));
  // A relative XDG_STATE_HOME is passed over as if it were unset, and the path is built from HOME
  // instead.
  EXPECT_EQ(lookup({{"XDG_STATE_HOME", "relative"}, {"HOME", "/h"}}), fs::path("/h/.local/state/veltrano-desktop"));
  EXPECT_EQ(lookup({{"HOME", "/h"}}), fs::path("/h/.local/state/veltrano-desktop"));
  // With neither variable there is no folder to name, and the result is nullopt, not a path
  // relative to the working directory.
  EXPECT_EQ(lookup({}), std::nullopt);
  EXPECT_EQ(permissions_file("/s/veltrano-desktop"), fs::path("/s/veltrano-desktop/permissions.ini"));
}

TEST(PermissionMemory, KeepsAnswersForTheNextRunUntilForgotten) {
  TempFolder temp;
  // Neither of these two levels exists yet, so the first remember() has to create both; their
  // modes are checked further down.
  const fs::path folder = temp.path() / "state" / "veltrano-desktop";
  {
    // The inner scope destroys this memory before the second one is opened, so the answers found
    // later can only have come from the file.
    PermissionMemory first(permissions_file(folder));
    EXPECT_TRUE(first.answers().empty());
    ASSERT_TRUE(first.remember({Permission::camera, Permission::microphone}, PermissionAnswer::allow));
    ASSERT_TRUE(first.remember({Permission::location}, PermissionAnswer::block));
  }
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "the state folder is the user's alone";
  EXPECT_EQ(::stat((temp.path() / "state").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  const PermissionMemory second(permissions_file(folder));
  // Answers from both remember() calls are present, so the second write kept what the first had
  // stored.
  EXPECT_EQ(second.answers(), (RememberedPermissions{{Permission::camera, PermissionAnswer::allow},
                                                     {Permission::microphone, PermissionAnswer::allow},
                                                     {Permission::location, PermissionAnswer::block}}));
  EXPECT_EQ(fs::directory_iterator(folder)->path().filename(), "permissions.ini") << "no temporary file is left";

  ASSERT_TRUE(forget_permissions(folder));
  EXPECT_FALSE(fs::exists(permissions_file(folder)));
  EXPECT_TRUE(PermissionMemory(permissions_file(folder)).answers().empty());
  EXPECT_TRUE(forget_permissions(folder)) << "nothing to forget is no error";
  EXPECT_TRUE(forget_permissions(temp.path() / "never-made"));
}

TEST(PermissionMemory, AnAnswerThatCannotBeWrittenStillHoldsForTheRun) {
  TempFolder temp;
  // A regular file in the folder's place makes the write fail whatever rights the user has, even
  // for root, which a read-only directory would not.
  std::ofstream(temp.path() / "veltrano-desktop") << "a file where the folder should be";
  PermissionMemory memory(permissions_file(temp.path() / "veltrano-desktop"));
  auto kept = memory.remember({Permission::camera}, PermissionAnswer::allow);
  ASSERT_FALSE(kept);
  EXPECT_NE(kept.error().find((temp.path() / "veltrano-desktop").string()), std::string::npos) << kept.error();
  // The answer is held in memory although remember() returned an error, so the user is not asked
  // again during this run.
  EXPECT_EQ(memory.answers().at(Permission::camera), PermissionAnswer::allow);

  // The hooks report it once, on standard error's prefix, and carry on.
  std::vector<std::string> lines;
  auto hooks = permission_hooks(std::make_shared<PermissionMemory>(permissions_file(temp.path() / "veltrano-desktop")),
                                Effects{.write_error_line = [&](std::string_view l) { lines.emplace_back(l); }});
  // The false means blocked. The write fails again, yet the query below is answered from memory,
  // under the web's name geolocation for Permission::location.
  hooks.answered({Permission::location}, false);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("veltrano: cannot remember the answer: cannot write ")) << lines[0];
  EXPECT_EQ(hooks.query("geolocation", "https://veltrano.com"), platform::PermissionState::denied);
}

TEST(PermissionMemory, HooksAskUntilAnsweredThenDecideFromTheAnswer) {
  TempFolder temp;
  auto hooks = permission_hooks(std::make_shared<PermissionMemory>(permissions_file(temp.path())), {});
  const platform::PermissionRequest media{{Permission::camera, Permission::microphone}, "https://veltrano.com/app"};
  // One request covers two permissions here; it is asked about while neither has an answer and
  // allowed once both are allowed.
  EXPECT_EQ(hooks.decide(media).action, platform::PermissionVerdict::Action::ask);
  EXPECT_EQ(hooks.query("camera", "https://veltrano.com"), platform::PermissionState::prompt);
  hooks.answered({Permission::camera, Permission::microphone}, true);
  EXPECT_EQ(hooks.decide(media).action, platform::PermissionVerdict::Action::allow);
  EXPECT_EQ(hooks.query("camera", "https://veltrano.com"), platform::PermissionState::granted);
  EXPECT_EQ(read(permissions_file(temp.path())).find("camera=allow\nmicrophone=allow\n") != std::string::npos, true);
  EXPECT_EQ(hooks.block_label, "Block");
  EXPECT_EQ(hooks.allow_label, "Allow");
}

}  // namespace
}  // namespace veltrano
