#include "opener/open_url.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "opener/launchers.h"
#include "scratch_dir.h"

namespace veltrano::opener {
namespace {

using testing::ScratchDir;
using testing::wait_for_file;

// A launcher that writes, into the file its argument names, who it is and
// what it was given, then stays alive until a ".release" file appears beside
// that file (or half a minute has passed, so it can never linger).
constexpr const char* recording_launcher = R"(record="$1"
read -r stat < /proc/$$/stat
cwd=$(readlink /proc/$$/cwd)
fd0=$(readlink /proc/$$/fd/0)
fd1=$(readlink /proc/$$/fd/1)
fd2=$(readlink /proc/$$/fd/2)
printf 'stat %s\ncwd %s\nfd0 %s\nfd1 %s\nfd2 %s\n' "$stat" "$cwd" "$fd0" "$fd1" "$fd2" > "$record.tmp"
mv "$record.tmp" "$record"
i=0
while [ ! -e "$record.release" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done
echo finished > "$record.finished"
)";

// A launcher that only creates the file its argument names.
constexpr const char* touching_launcher = ": > \"$1\"\n";

struct LaunchRecord {
  pid_t pid = 0, ppid = 0, session = 0;
  std::map<std::string, std::string> fields;
};

LaunchRecord parse_record(const std::string& text) {
  LaunchRecord record;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto space = line.find(' ');
    record.fields[line.substr(0, space)] = line.substr(space + 1);
  }
  // /proc/<pid>/stat: "pid (name) state ppid pgrp session ...".
  const std::string& stat = record.fields["stat"];
  record.pid = std::stoi(stat);
  std::istringstream after_name(stat.substr(stat.rfind(')') + 1));
  std::string state;
  pid_t group = 0;
  after_name >> state >> record.ppid >> group >> record.session;
  return record;
}

// True when this process has no child left, not even a zombie.
bool no_children_left() {
  int status = 0;
  return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

Launchers default_handlers(std::vector<std::string> programs) { return {std::move(programs), "/nonexistent"}; }

class OpenUrlDetached : public ::testing::Test {
 protected:
  void TearDown() override {
    // The launcher is a process this test started: never leave it behind.
    if (launched_ > 0 && !std::filesystem::exists(record_ + ".finished")) kill(launched_, SIGTERM);
  }

  ScratchDir dir_;
  std::string record_;
  pid_t launched_ = 0;
};

TEST_F(OpenUrlDetached, LauncherRunsInItsOwnSessionAndOutlivesTheCall) {
  const std::string launcher = dir_.script("launcher", recording_launcher);
  // Characters a shell would act on: the address must arrive untouched.
  record_ = dir_.file("record $HOME;'\"&|*");

  const auto opened = open_url(record_, std::nullopt, default_handlers({launcher}), real_system_calls());
  ASSERT_TRUE(opened.has_value()) << opened.error().message();
  // The intermediate process has been collected, and the launcher is not ours.
  EXPECT_TRUE(no_children_left());

  const auto text = wait_for_file(record_);
  ASSERT_TRUE(text.has_value()) << "the launcher never wrote its record";
  const LaunchRecord record = parse_record(*text);
  launched_ = record.pid;

  EXPECT_NE(record.ppid, getpid());
  EXPECT_EQ(record.session, record.pid) << "the launcher leads a session of its own";
  EXPECT_NE(record.session, getsid(0));
  EXPECT_EQ(record.fields.at("cwd"), std::filesystem::current_path().string());
  for (const char* fd : {"fd0", "fd1", "fd2"}) EXPECT_EQ(record.fields.at(fd), "/dev/null") << fd;

  // Still running after open_url returned; it finishes when released.
  EXPECT_EQ(kill(record.pid, 0), 0);
  std::ofstream(record_ + ".release") << "go";
  EXPECT_TRUE(wait_for_file(record_ + ".finished").has_value());
  EXPECT_TRUE(no_children_left());
}

TEST(OpenUrl, StartErrorsAndFallThroughTheLauncherList) {
  ScratchDir dir;
  const std::string missing = dir.file("missing");
  const std::string not_executable = dir.script("not-executable", touching_launcher, 0644);
  const std::string touching = dir.script("touching", touching_launcher);
  struct Case {
    const char* name;
    std::vector<std::string> launchers;
    const char* error;  // nullptr: the address reaches the touching launcher
  };
  const Case cases[] = {
      {"missing program", {missing}, "No such file or directory (os error 2)"},
      {"not executable", {not_executable}, "Permission denied (os error 13)"},
      {"the last start error counts", {missing, not_executable}, "Permission denied (os error 13)"},
      {"the last start error counts, reversed", {not_executable, missing}, "No such file or directory (os error 2)"},
      {"a failed launcher is passed over", {missing, touching}, nullptr},
      {"the first that starts ends the list", {touching, missing}, nullptr},
      {"no launcher at all", {}, "No such file or directory (os error 2)"},
  };
  int touched = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string address = dir.file("touched-" + std::to_string(++touched));
    const auto opened = open_url(address, std::nullopt, default_handlers(c.launchers), real_system_calls());
    if (c.error) {
      ASSERT_FALSE(opened.has_value());
      EXPECT_EQ(opened.error().kind, OpenerError::Kind::io);
      EXPECT_EQ(opened.error().message(), c.error);
    } else {
      ASSERT_TRUE(opened.has_value()) << opened.error().message();
      EXPECT_TRUE(wait_for_file(address).has_value());
    }
    EXPECT_TRUE(no_children_left());
  }
}

TEST(OpenUrl, TheDefaultLauncherIsXdgOpenByAbsolutePath) {
  const Launchers launchers = system_launchers();
  EXPECT_EQ(launchers.default_handlers, std::vector<std::string>{"/usr/bin/xdg-open"});
  EXPECT_EQ(launchers.named_application, "/usr/bin/gtk-launch");
}

// A named-application launcher that records its arguments beside itself and
// exits with the status found in "status" there, if any.
constexpr const char* recording_named_launcher = R"(here=$(dirname "$0")
printf '%s\n' "$@" > "$here/arguments"
status=0
[ -e "$here/status" ] && read -r status < "$here/status"
exit "$status"
)";

TEST(OpenUrlWithApplication, RunsTheLauncherToItsEndWithApplicationThenAddress) {
  ScratchDir dir;
  const std::string launcher = dir.script("named", recording_named_launcher);
  const Launchers launchers{{}, launcher};

  const auto opened = open_url("https://example.com/a b", "editor", launchers, real_system_calls());
  ASSERT_TRUE(opened.has_value()) << opened.error().message();
  // It has finished and been collected by the time open_url returns.
  EXPECT_EQ(wait_for_file(dir.file("arguments"), std::chrono::milliseconds(0)), "editor\nhttps://example.com/a b\n");
  EXPECT_TRUE(no_children_left());
}

TEST(OpenUrlWithApplication, FailuresAreIoErrors) {
  ScratchDir dir;
  const std::string launcher = dir.script("named", recording_named_launcher);
  std::ofstream(dir.file("status")) << "3\n";

  const auto failed = open_url("https://example.com/", "editor", Launchers{{}, launcher}, real_system_calls());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, OpenerError::Kind::io);
  // Exit status 3 is the raw wait status 3 << 8.
  EXPECT_EQ(failed.error().message(), "Launcher \"" + launcher + "\" \"editor\" \"https://example.com/\" failed with 768");

  const auto missing = open_url("https://example.com/", "editor", Launchers{{}, dir.file("missing")}, real_system_calls());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "No such file or directory (os error 2)");
  EXPECT_TRUE(no_children_left());
}

}  // namespace
}  // namespace veltrano::opener
