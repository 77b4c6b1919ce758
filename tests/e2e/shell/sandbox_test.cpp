// What a page's web process can reach of the user's system, read from the
// kernel's view of the processes the shell started.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/driver.h"

namespace veltrano::e2e {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every process below `root`, with its command name.
std::map<pid_t, std::string> descendants(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  std::map<pid_t, std::string> names;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "PID (COMM) STATE PPID ...": the name may hold spaces and brackets.
    const std::string stat = read_text(entry.path() / "stat");
    const auto close = stat.rfind(')');
    const auto open = stat.find('(');
    if (close == std::string::npos || open == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    const pid_t pid = std::stoi(name);
    children.emplace(parent, pid);
    names[pid] = stat.substr(open + 1, close - open - 1);
  }
  std::map<pid_t, std::string> found;
  std::vector<pid_t> todo{root};
  while (!todo.empty()) {
    const pid_t pid = todo.back();
    todo.pop_back();
    for (auto [it, end] = children.equal_range(pid); it != end; ++it) {
      found[it->second] = names[it->second];
      todo.push_back(it->second);
    }
  }
  return found;
}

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
  DriveSession run({.page = "<!doctype html><title>Sandboxed</title><p>hello</p>",
                    .script = "return document.title;",
                    .until = {"never"},
                    .timeout_seconds = 60});
  const auto result = run.wait_for(is_event("result"));
  ASSERT_EQ(result.value("value", ""), "Sandboxed") << run.so_far().dump();

  const auto shell_mounts = fs::read_symlink("/proc/" + std::to_string(run.pid()) + "/ns/mnt");
  std::vector<pid_t> web_processes;
  for (const auto& [pid, name] : descendants(run.pid())) {
    // The kernel keeps 15 characters of a command name.
    if (name.starts_with("WebKitWebProces")) web_processes.push_back(pid);
  }
  ASSERT_FALSE(web_processes.empty()) << "no web process below the shell";
  for (const pid_t pid : web_processes) {
    std::error_code error;
    const auto mounts = fs::read_symlink("/proc/" + std::to_string(pid) + "/ns/mnt", error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_NE(mounts, shell_mounts) << "web process " << pid << " sees the shell's file system";
    // 2: a seccomp filter is installed.
    EXPECT_EQ(status_field(pid, "Seccomp"), "2") << "web process " << pid;
  }
  EXPECT_EQ(run.close().status, 0);
}

}  // namespace
}  // namespace veltrano::e2e
