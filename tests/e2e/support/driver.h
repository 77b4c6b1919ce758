#pragma once
// Runs the page driver on a page and collects the events it prints.
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/support/process.h"

namespace veltrano::e2e {

std::filesystem::path build_path(const std::string& relative);  // below the build directory
std::filesystem::path driver_path();
std::filesystem::path shell_path();

// Standard error of the real shell without its reports of a start page it
// cannot reach ("veltrano: cannot reach ..."): these machines have no
// network, so the real start address always fails.
std::string unexpected_errors(const std::string& error_output);

struct DriveRequest {
  std::string url = "https://veltrano.com/app";
  std::optional<std::string> page;    // HTML shown at url
  std::optional<std::string> script;  // async function body run after the first load
  std::vector<std::string> until;           // event kinds to wait for after the script
  std::optional<std::string> then_script;  // run once they were seen
  int after_load = 1;                      // the script runs after this finished load
  std::optional<std::filesystem::path> serve;
  std::optional<std::filesystem::path> home;  // a fresh one when absent
  std::vector<std::string> extra_args;
  std::map<std::string, std::string> env;  // on top of the clean HOME
  int timeout_seconds = 30;
  bool control = false;  // steered with DriveSession::send (--control)
};

struct DriveResult {
  std::vector<nlohmann::json> events;
  int status = -1;
  std::string error_output;

  std::vector<nlohmann::json> of(const std::string& kind) const;
  // The value of the result event; fails the test when there is none.
  nlohmann::json result() const;
  std::string dump() const;  // every event, for failure messages
};

// A driver run the test follows event by event while it runs, to act on its
// window or its process between events. With `control` set in the request
// the test also steers it with commands ("serve up", "network-changed",
// "script FILE", ...), and the run ends only on "quit" or its timeout.
class DriveSession {
 public:
  explicit DriveSession(const DriveRequest& request);
  ~DriveSession();
  DriveSession(const DriveSession&) = delete;
  DriveSession& operator=(const DriveSession&) = delete;

  pid_t pid() const;
  // Reads events until one satisfies `match` and returns it; null when the
  // driver ends or the deadline passes first. Every event read is kept.
  nlohmann::json wait_for(const std::function<bool(const nlohmann::json&)>& match,
                          std::chrono::seconds timeout = std::chrono::seconds(30));
  // Reads events until `holds` is true of all read so far; false when the
  // driver ends or the deadline passes first.
  bool wait_until(const std::function<bool(const DriveResult&)>& holds,
                  std::chrono::seconds timeout = std::chrono::seconds(30));
  void send(const std::string& command);  // a run with `control` only
  // Reads the rest and waits for the driver to end, after sending "quit" to
  // a run with `control`.
  DriveResult finish();
  // Closes the driver's window as the user would, then finish().
  DriveResult close();
  const DriveResult& so_far() const { return result_; }
  // What the driver wrote to standard error so far.
  std::string error_output() { return process_->error_output(); }

 private:
  struct Files;
  std::unique_ptr<Files> files_;
  std::unique_ptr<Process> process_;
  DriveResult result_;
  std::chrono::seconds limit_;
  bool control_;
};

// The run of a driver that ends by itself, read to its end.
DriveResult drive(const DriveRequest& request);

// Event matchers for DriveSession::wait_for.
std::function<bool(const nlohmann::json&)> is_event(const std::string& kind);
// A finished load of an address that starts with `prefix`.
std::function<bool(const nlohmann::json&)> finished_load(const std::string& prefix);

// This build installed below `prefix` (cmake --install); the data folder
// ("<prefix>/share") to put on XDG_DATA_DIRS, or nothing when it failed.
std::optional<std::filesystem::path> staged_install(const std::filesystem::path& prefix);

}  // namespace veltrano::e2e
