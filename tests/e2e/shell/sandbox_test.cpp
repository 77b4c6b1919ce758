// What a page's web process can reach of the user's system, read from the
// kernel's view of the processes the shell started.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/driver.h"
#include "e2e/support/process.h"

namespace veltrano::e2e {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The colon is part of the match, so Seccomp does not also pick up Seccomp_filters. For a line
// "Seccomp:", a tab and "2", the search starts at index 8, skips the tab and returns "2". A
// missing field or a process already gone gives an empty string, which fails the test's
// comparison.
std::string status_field(pid_t pid, const std::string& field) {
  std::istringstream status(read_text("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) {
      const auto value = line.find_first_not_of(" \t", field.size() + 1);
      return value == std::string::npos ? "" : line.substr(value);
    }
  }
  return "";
}

TEST(Sandbox, ThePagesWebProcessHasItsOwnMountsAndASystemCallFilter) {
  // The script's result alone must not end the driver, because the /proc entries read below vanish
  // with their processes.
  DriveSession run({.page = "<!doctype html><title>Sandboxed</title><p>hello</p>",
                    .script = "return document.title;",
                    .until = {"never"},
                    .timeout_seconds = 60});
  const auto result = run.wait_for(is_event("result"));
  ASSERT_EQ(result.value("value", ""), "Sandboxed") << run.so_far().dump();

  const auto shell_mounts = fs::read_symlink("/proc/" + std::to_string(run.pid()) + "/ns/mnt");
  // Linux keeps 15 characters of a process name, so the final s of WebKitWebProcess is cut off.
  const auto web_processes = descendant_processes(run.pid(), "WebKitWebProces");
  ASSERT_FALSE(web_processes.empty()) << "no web process below the shell";
  for (const pid_t pid : web_processes) {
    std::error_code error;
    const auto mounts = fs::read_symlink("/proc/" + std::to_string(pid) + "/ns/mnt", error);
    ASSERT_FALSE(error) << error.message();
    // The link's text names the namespace by number, so equal texts would mean shared mounts.
    EXPECT_NE(mounts, shell_mounts) << "web process " << pid << " sees the shell's file system";
    // 2: a seccomp filter is installed.
    EXPECT_EQ(status_field(pid, "Seccomp"), "2") << "web process " << pid;
  }
  EXPECT_EQ(run.close().status, 0);
}

}  // namespace
}  // namespace veltrano::e2e
