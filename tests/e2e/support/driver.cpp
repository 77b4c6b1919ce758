#include "e2e/support/driver.h"

#include <gtest/gtest.h>

namespace veltrano::e2e {

std::filesystem::path build_path(const std::string& relative) {
  return std::filesystem::path(VELTRANO_BUILD_DIR) / relative;
}
std::filesystem::path driver_path() { return build_path("tools/drive/veltrano-drive"); }
std::filesystem::path shell_path() { return build_path("src/app/veltrano_desktop"); }

std::vector<nlohmann::json> DriveResult::of(const std::string& kind) const {
  std::vector<nlohmann::json> found;
  for (const auto& e : events) {
    if (e.value("event", "") == kind) found.push_back(e);
  }
  return found;
}

nlohmann::json DriveResult::result() const {
  auto results = of("result");
  if (results.size() != 1) {
    ADD_FAILURE() << "expected one result event, got:\n" << dump();
    return nullptr;
  }
  return results[0]["value"];
}

std::string DriveResult::dump() const {
  std::string text;
  for (const auto& e : events) text += e.dump() + "\n";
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

std::optional<std::filesystem::path> staged_install(const std::filesystem::path& prefix) {
  run_command({"/usr/bin/cmake", "--install", VELTRANO_BUILD_DIR, "--prefix", prefix.string()});
  const auto share = prefix / "share";
  if (!std::filesystem::exists(share / "applications")) return std::nullopt;
  return share;
}

}  // namespace veltrano::e2e
