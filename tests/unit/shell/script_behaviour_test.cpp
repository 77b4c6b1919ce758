// Runs the filled list in node (bridge_cases.js) when node is installed: the
// transports, payload encoding, callbacks, channels and globals as a page
// script sees them, without a web view; and the script the native side
// evaluates to have a large channel message fetched.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bridge/channel.h"
#include "bridge/init_scripts.h"
#include "shell/config.h"
#include "shell/page_scripts.h"

namespace veltrano::bridge {
namespace {

namespace fs = std::filesystem;

bool have_node() { return std::system("command -v node >/dev/null 2>&1") == 0; }

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "init-scripts-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::string run(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::string output;
  std::array<char, 4096> buffer;
  while (const auto n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) output.append(buffer.data(), n);
  return output;
}

TEST(ScriptBehaviour, EveryCaseOfTheBridgeScriptsPasses) {
  if (!have_node()) GTEST_SKIP() << "node is not installed";
  ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  auto key = InvokeKey::generate();
  ASSERT_TRUE(key);
  ApplicationContext context;
  context.config = config::application_config();
  const auto list = init_scripts(page_script_values(context), *key);
  for (std::size_t i = 0; i < list.size(); ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%02zu.js", i);
    write(dir.path() / name, list[i].source);
  }
  write(dir.path() / "key.txt", std::string(key->text()));
  // What the native side evaluates for a large channel message: data id 3,
  // channel 4242, index 7.
  write(dir.path() / "channel_fetch.txt", channel_fetch_script(3, 4242, 7));

  const fs::path cases = fs::path(VELTRANO_SOURCE_DIR) / "tests/unit/shell/bridge_cases.js";
  const std::string output = run("node '" + cases.string() + "' '" + dir.path().string() + "' 2>&1");
  std::istringstream lines(output);
  bool done = false;
  for (std::string line; std::getline(lines, line);) {
    const auto report = nlohmann::json::parse(line, nullptr, false);
    if (report.is_discarded() || !report.is_object()) {
      ADD_FAILURE() << "unexpected output: " << line;
      continue;
    }
    if (report.value("done", false)) {
      done = true;
      continue;
    }
    EXPECT_TRUE(report.value("ok", false)) << report.value("name", "?") << ": " << report.value("message", "");
  }
  EXPECT_TRUE(done) << "the cases did not run to the end:\n" << output;
}

}  // namespace
}  // namespace veltrano::bridge
