#include "e2e/support/driver.h"

#include <gtest/gtest.h>

#include "e2e/support/x11.h"

namespace veltrano::e2e {

std::filesystem::path build_path(const std::string& relative) {
  return std::filesystem::path(VELTRANO_BUILD_DIR) / relative;
}
std::filesystem::path driver_path() { return build_path("tools/drive/veltrano-drive"); }
std::filesystem::path shell_path() { return build_path("src/app/veltrano_desktop"); }

namespace {

std::vector<nlohmann::json> events_of(const std::vector<nlohmann::json>& events, const std::string& kind) {
  std::vector<nlohmann::json> found;
  for (const auto& e : events) {
    if (e.value("event", "") == kind) found.push_back(e);
  }
  return found;
}

std::string dump_events(const std::vector<nlohmann::json>& events) {
  std::string text;
  for (const auto& e : events) text += e.dump() + "\n";
  return text;
}

std::vector<std::string> live_argv(const std::vector<std::string>& args) {
  std::vector<std::string> argv{driver_path().string(), "--timeout", "60"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace

std::vector<nlohmann::json> DriveResult::of(const std::string& kind) const { return events_of(events, kind); }

nlohmann::json DriveResult::result() const {
  auto results = of("result");
  if (results.size() != 1) {
    ADD_FAILURE() << "expected one result event, got:\n" << dump();
    return nullptr;
  }
  return results[0]["value"];
}

std::string DriveResult::dump() const {
  std::string text = dump_events(events);
  if (!error_output.empty()) text += "standard error:\n" + error_output;
  return text;
}

RunningDrive::RunningDrive(const DriveRequest& request) : limit_(request.timeout_seconds + 15) {
  std::filesystem::path home = request.home ? *request.home : own_home_.emplace().path();
  std::vector<std::string> argv{driver_path().string(), "--url", request.url, "--timeout",
                                std::to_string(request.timeout_seconds)};
  if (request.page) argv.insert(argv.end(), {"--page", files_.write("page.html", *request.page).string()});
  if (request.script) argv.insert(argv.end(), {"--script", files_.write("script.js", *request.script).string()});
  for (const auto& kind : request.until) argv.insert(argv.end(), {"--until", kind});
  if (request.then_script) argv.insert(argv.end(), {"--then-script", files_.write("then.js", *request.then_script).string()});
  if (request.after_load != 1) argv.insert(argv.end(), {"--after-load", std::to_string(request.after_load)});
  if (request.serve) argv.insert(argv.end(), {"--serve", request.serve->string()});
  argv.insert(argv.end(), request.extra_args.begin(), request.extra_args.end());

  auto env = clean_home_environment(home);
  for (const auto& [name, value] : request.env) env[name] = value;
  process_ = std::make_unique<Process>(argv, env);
}

DriveResult RunningDrive::finish() {
  DriveResult result;
  while (auto line = process_->read_line(limit_)) {
    auto event = nlohmann::json::parse(*line, nullptr, false);
    if (event.is_discarded()) {
      ADD_FAILURE() << "not a JSON line: " << *line;
      continue;
    }
    result.events.push_back(event);
  }
  result.status = process_->wait(limit_).value_or(-1);
  result.error_output = process_->error_output();
  auto exits = result.of("exit");
  EXPECT_FALSE(exits.empty()) << "the driver printed no exit event:\n" << result.dump();
  if (!result.events.empty()) {
    EXPECT_EQ(result.events.back().value("event", ""), "exit") << result.dump();
  }
  return result;
}

DriveResult drive(const DriveRequest& request) { return RunningDrive(request).finish(); }
LiveDrive::LiveDrive(const std::vector<std::string>& args)
    : process_(live_argv(args), clean_home_environment(home_.path())) {}

bool LiveDrive::wait_for(const std::string& kind) {
  return wait_until([&](const nlohmann::json& event) { return event.value("event", "") == kind; });
}

bool LiveDrive::wait_until(const std::function<bool(const nlohmann::json&)>& wanted) {
  while (auto line = process_.read_line()) {
    auto event = nlohmann::json::parse(*line, nullptr, false);
    if (event.is_discarded()) {
      ADD_FAILURE() << "not a JSON line: " << *line;
      continue;
    }
    events_.push_back(event);
    if (wanted(events_.back())) return true;
  }
  return false;
}

std::optional<int> LiveDrive::close() {
  if (auto window = find_window(process_.pid())) close_window(*window);
  wait_until([](const nlohmann::json&) { return false; });
  return process_.wait();
}

std::vector<nlohmann::json> LiveDrive::of(const std::string& kind) const { return events_of(events_, kind); }

std::string LiveDrive::dump() const { return dump_events(events_); }

std::optional<std::filesystem::path> staged_install(const std::filesystem::path& prefix) {
  run_command({"/usr/bin/cmake", "--install", VELTRANO_BUILD_DIR, "--prefix", prefix.string()});
  const auto share = prefix / "share";
  if (!std::filesystem::exists(share / "applications")) return std::nullopt;
  return share;
}

}  // namespace veltrano::e2e
