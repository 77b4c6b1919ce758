// Every page script must at least parse as a classic script, as the web view
// runs it; node is used for that when the machine has it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// Compiles every .js file of `dir` with vm.Script (parsing only, nothing
// runs) in one node process; prints one line per file that fails.
constexpr std::string_view parse_all =
    "const fs=require('fs'),path=require('path'),vm=require('vm');"
    "const dir=process.argv[1];let n=0;"
    "for(const f of fs.readdirSync(dir).filter(f=>f.endsWith('.js'))){n++;"
    "try{new vm.Script(fs.readFileSync(path.join(dir,f),'utf8'),{filename:f});}"
    "catch(e){console.log(f+': '+e.message);process.exitCode=1;}}"
    "console.log('checked '+n);";

struct Outcome {
  int status = -1;
  std::string output;
};

Outcome run(const std::string& command) {
  Outcome result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 512> buffer;
  while (const auto n = std::fread(buffer.data(), 1, buffer.size(), pipe)) result.output.append(buffer.data(), n);
  result.status = pclose(pipe);
  return result;
}

TEST(PageScripts, EveryScriptParses) {
  if (run("node --version 2>/dev/null").status != 0) GTEST_SKIP() << "node is not installed";
  const fs::path scripts = fs::path(VELTRANO_SOURCE_DIR) / "src" / "scripts";
  ASSERT_EQ(scripts.string().find('\''), std::string::npos);
  const Outcome checked = run("node -e \"" + std::string(parse_all) + "\" '" + scripts.string() + "' 2>&1");
  EXPECT_EQ(checked.status, 0) << checked.output;
  EXPECT_NE(checked.output.find("checked "), std::string::npos) << checked.output;
  EXPECT_EQ(checked.output.find("checked 0"), std::string::npos) << checked.output;
}

}  // namespace
