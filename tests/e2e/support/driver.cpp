/*
 * Runs the page driver for the tests and collects what it prints. A DriveRequest becomes command
 * line arguments, an environment and script files in a temporary folder; the driver then answers
 * with one JSON event per line, which DriveSession gathers in its result. Tests may wait for
 * events while it runs, and finish() or close() reads the rest, waits for the end and checks that
 * an exit event came last. drive() does all this in one call. The remaining helpers locate the
 * built programs, stage an install and remove known noise from error output.
 */
#include "e2e/support/driver.h"

#include <gtest/gtest.h>

#include "e2e/support/x11.h"

namespace veltrano::e2e {

std::filesystem::path build_path(const std::string& relative) {
  return std::filesystem::path(VELTRANO_BUILD_DIR) / relative;
}
std::filesystem::path driver_path() { return build_path("tools/drive/veltrano-drive"); }
std::filesystem::path shell_path() { return build_path("src/app/veltrano_desktop"); }

// A window closed while its page still starts takes the engine's bus proxy
// and objects with it; the sandboxed web process (process 2 in its
// namespace) then says so in GLib's words, after GLib's empty line: no bus,
// a closed connection, an object gone. The shell runs no code in that
// process, so none of its lines are the shell's.
bool is_sandbox_teardown_noise(std::string_view line) {
  // Any line from the web process counts, with or without GLib's leading stars. Other programs
  // that are process 2 in their namespace are matched below only by the two bus messages.
  const bool web_process = line.starts_with("(WebKitWebProcess:2): ") || line.starts_with("** (WebKitWebProcess:2): ");
  const bool bus_gone = line.starts_with("** (") && line.find(":2): WARNING **: ") != std::string_view::npos &&
                        (line.find("Failed to connect to bus") != std::string_view::npos ||
                         line.find("Can't connect to a11y bus") != std::string_view::npos);
  return web_process || bus_gone;
}

std::string unexpected_errors(const std::string& error_output) {
  std::vector<std::string_view> lines;
  // Each piece keeps its newline, so joining the kept ones restores the text exactly. For "a\n\nb"
  // the pieces are "a\n", "\n" and "b"; a last line without a newline is kept too.
  for (std::size_t start = 0; start < error_output.size();) {
    const auto end = error_output.find('\n', start);
    const std::size_t next = end == std::string::npos ? error_output.size() : end + 1;
    lines.push_back(std::string_view(error_output).substr(start, next - start));
    start = next;
  }
  std::string kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // GLib's empty lines around those messages go with them.
    const bool beside_noise = (i + 1 < lines.size() && is_sandbox_teardown_noise(lines[i + 1])) ||
                              (i > 0 && is_sandbox_teardown_noise(lines[i - 1]));
    // An empty line goes only when a direct neighbour is noise; elsewhere it stays and counts as
    // unexpected.
    if (lines[i] == "\n" && beside_noise) continue;
    if (lines[i].starts_with("veltrano: cannot reach ") || is_sandbox_teardown_noise(lines[i])) continue;
    kept += lines[i];
  }
  return kept;
}

std::vector<nlohmann::json> DriveResult::of(const std::string& kind) const {
  std::vector<nlohmann::json> found;
  for (const auto& e : events) {
    if (e.value("event", "") == kind) found.push_back(e);
  }
  return found;
}

// None or several results record a failure without stopping the test, and null is returned so that
// the caller's own check can still run.
nlohmann::json DriveResult::result() const {
  auto results = of("result");
  if (results.size() != 1) {
    ADD_FAILURE() << "expected one result event, got:\n" << dump();
    return nullptr;
  }
  return results[0]["value"];
}

// Standard error is filled in by finish(), so a dump taken during a session shows only the events
// so far.
std::string DriveResult::dump() const {
  std::string text;
  for (const auto& e : events) text += e.dump() + "\n";
  if (!error_output.empty()) text += "standard error:\n" + error_output;
  return text;
}

namespace {

// The page and scripts are passed as paths, so the folder behind files must last as long as the
// driver runs.
std::vector<std::string> arguments(const DriveRequest& request, const TempDir& files) {
  std::vector<std::string> argv{driver_path().string(), "--url", request.url, "--timeout",
                                std::to_string(request.timeout_seconds)};
  if (request.page) argv.insert(argv.end(), {"--page", files.write("page.html", *request.page).string()});
  if (request.script) argv.insert(argv.end(), {"--script", files.write("script.js", *request.script).string()});
  for (const auto& kind : request.until) argv.insert(argv.end(), {"--until", kind});
  if (request.then_script) argv.insert(argv.end(), {"--then-script", files.write("then.js", *request.then_script).string()});
  if (request.after_load != 1) argv.insert(argv.end(), {"--after-load", std::to_string(request.after_load)});
  if (request.serve) argv.insert(argv.end(), {"--serve", request.serve->string()});
  argv.insert(argv.end(), request.extra_args.begin(), request.extra_args.end());
  return argv;
}

std::map<std::string, std::string> environment(const DriveRequest& request, const std::filesystem::path& home) {
  auto env = clean_home_environment(home);
  // Applied last, so a test's value replaces the one from the clean environment.
  for (const auto& [name, value] : request.env) env[name] = value;
  return env;
}

// Reads one event line into `result`; false at the end or the deadline.
bool read_event(Process& driver, DriveResult& result, std::chrono::milliseconds timeout) {
  auto line = driver.read_line(timeout);
  if (!line) return false;
  // Parsing without exceptions turns a broken line into a test failure that shows its text, and
  // reading can go on.
  auto event = nlohmann::json::parse(*line, nullptr, false);
  if (event.is_discarded()) {
    ADD_FAILURE() << "not a JSON line: " << *line;
    return true;
  }
  result.events.push_back(std::move(event));
  return true;
}

// Exit must be present and also last, so an event printed after it fails the test. With no events
// at all, only the first check fails.
void check_ending(const DriveResult& result) {
  EXPECT_FALSE(result.of("exit").empty()) << "the driver printed no exit event:\n" << result.dump();
  if (!result.events.empty()) {
    EXPECT_EQ(result.events.back().value("event", ""), "exit") << result.dump();
  }
}

}  // namespace

struct DriveSession::Files {
  TempDir scripts;
  std::optional<TempDir> own_home;
};

// The limit is 15 seconds longer than the driver's own timeout, 75 for a request of 60, so that
// the driver can report its timeout before the test gives up on it.
DriveSession::DriveSession(const DriveRequest& request)
    : files_(std::make_unique<Files>()), limit_(request.timeout_seconds + 15), control_(request.control) {
  // A home given by the caller is shared between runs; otherwise the session owns a fresh one that
  // lasts as long as it does.
  const std::filesystem::path home = request.home ? *request.home : files_->own_home.emplace().path();
  auto argv = arguments(request, files_->scripts);
  if (control_) argv.push_back("--control");
  process_ = std::make_unique<Process>(std::move(argv), environment(request, home), control_);
}

// Defined here because the unique_ptr needs the complete Files type to destroy it.
DriveSession::~DriveSession() = default;

pid_t DriveSession::pid() const { return process_->pid(); }

// Considers only events read from now on; one that an earlier call has already read is not found
// again. Null means the time ran out or the output ended.
nlohmann::json DriveSession::wait_for(const std::function<bool(const nlohmann::json&)>& match,
                                      std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !read_event(*process_, result_, left)) return nullptr;
    if (match(result_.events.back())) return result_.events.back();
  }
}

// Tests the condition before reading, so events gathered earlier count. The deadline is fixed at
// the start, and further events do not extend it.
bool DriveSession::wait_until(const std::function<bool(const DriveResult&)>& holds, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!holds(result_)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !read_event(*process_, result_, left)) return false;
  }
  return true;
}

void DriveSession::send(const std::string& command) { process_->write(command + "\n"); }

DriveResult DriveSession::finish() {
  if (control_) send("quit");
  // Reads to the end of the output before waiting for the process. The limit starts afresh for
  // each line, so it bounds silence and not the whole run.
  while (read_event(*process_, result_, limit_)) {
  }
  result_.status = process_->wait(limit_).value_or(-1);
  result_.error_output = process_->error_output();
  check_ending(result_);
  return result_;
}

// Without a window the failure is recorded, and finish() still waits for the driver to end.
DriveResult DriveSession::close() {
  const auto window = find_window(process_->pid());
  EXPECT_TRUE(window.has_value()) << "the driver shows no window:\n" << result_.dump();
  if (window) close_window(*window);
  return finish();
}

// The temporary session, with its script files and home, lives until finish() has returned its
// copy of the result.
DriveResult drive(const DriveRequest& request) { return DriveSession(request).finish(); }

std::function<bool(const nlohmann::json&)> is_event(const std::string& kind) {
  // The kind is captured by value, so the returned function can outlive the argument.
  return [kind](const nlohmann::json& e) { return e.value("event", "") == kind; };
}

std::function<bool(const nlohmann::json&)> finished_load(const std::string& prefix) {
  return [prefix](const nlohmann::json& e) {
    return e.value("event", "") == "load" && e.value("phase", "") == "finished" &&
           e.value("url", "").starts_with(prefix);
  };
}

std::optional<std::filesystem::path> staged_install(const std::filesystem::path& prefix) {
  run_command({"/usr/bin/cmake", "--install", VELTRANO_BUILD_DIR, "--prefix", prefix.string()});
  const auto share = prefix / "share";
  // The applications folder serves as the sign that the install put its files in place.
  if (!std::filesystem::exists(share / "applications")) return std::nullopt;
  return share;
}

}  // namespace veltrano::e2e
