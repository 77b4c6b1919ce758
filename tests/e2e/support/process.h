#pragma once
// Child processes for end-to-end tests: started with a private HOME, read
// line by line with deadlines, never waited on with fixed sleeps.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veltrano::e2e {

using namespace std::chrono_literals;

// A fresh directory removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

// Environment for a child that must not see state from any other run: its
// own HOME and XDG directories below `home`.
std::map<std::string, std::string> clean_home_environment(const std::filesystem::path& home);

class Process {
 public:
  // With `piped_input`, write() feeds the child's standard input; without,
  // it reads /dev/null.
  Process(std::vector<std::string> argv, const std::map<std::string, std::string>& env_overrides,
          bool piped_input = false);
  ~Process();  // kills the child if it still runs
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  // The next line of standard output, or nothing at end of file or deadline.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout = 20s);
  // Exit status (or 128 + signal) once the child ends, or nothing at the deadline.
  std::optional<int> wait(std::chrono::milliseconds timeout = 20s);
  // Everything the child wrote to standard error so far (complete after wait()).
  std::string error_output();
  void signal(int sig);
  // Writes to the child's standard input (piped_input only); false when it
  // is gone.
  bool write(const std::string& text);

 private:
  bool fill(std::chrono::steady_clock::time_point deadline);
  void drain_stderr(bool block);

  pid_t pid_ = -1;
  int out_fd_ = -1, err_fd_ = -1, in_fd_ = -1;
  std::string out_buffer_, err_buffer_;
  bool out_eof_ = false;
  std::optional<int> status_;
};

// The processes below `ancestor`, at any depth, whose command name (as
// /proc/PID/stat has it, at most 15 characters) starts with `name_prefix`.
std::vector<pid_t> descendant_processes(pid_t ancestor, const std::string& name_prefix);

// Runs a command to completion and returns its standard output.
std::string run_command(const std::vector<std::string>& argv,
                        const std::map<std::string, std::string>& env_overrides = {});

}  // namespace veltrano::e2e
