/*
 * Pins the exact texts that opener errors and displayed commands produce. Errors are built through
 * their factory functions, and both the kind and the message are compared. Commands go through
 * display_command, whose quoting keeps the separate arguments recognizable within one line.
 */
#include "opener/opener_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "opener/launch.h"

namespace veltrano::opener {
namespace {

using Kind = OpenerError::Kind;

TEST(OpenerError, DisplayTexts) {
  struct Case {
    OpenerError error;
    Kind kind;
    const char* text;
  };
  // System errors combine the system's description with the number, so ENOENT gives "(os error
  // 2)"; the numbers expected here are those of Linux. The forbidden kinds add " with " and the
  // application only when one was given, and io_other passes its text through unchanged.
  const Case cases[] = {
      {OpenerError::framework("the window is gone"), Kind::framework, "the window is gone"},
      {OpenerError::io_system(ENOENT), Kind::io, "No such file or directory (os error 2)"},
      {OpenerError::io_system(EACCES), Kind::io, "Permission denied (os error 13)"},
      {OpenerError::io_system(EAGAIN), Kind::io, "Resource temporarily unavailable (os error 11)"},
      {OpenerError::io_other("Launcher \"/usr/bin/gtk-launch\" \"x\" \"y\" failed with 256"), Kind::io,
       "Launcher \"/usr/bin/gtk-launch\" \"x\" \"y\" failed with 256"},
      {OpenerError::json("expected value at line 1 column 1"), Kind::json, "expected value at line 1 column 1"},
      {OpenerError::program("firefox"), Kind::program, "unknown program firefox"},
      {OpenerError::forbidden_path("/etc/passwd", std::nullopt), Kind::forbidden_path,
       "Not allowed to open path /etc/passwd"},
      {OpenerError::forbidden_path("/etc/passwd", "editor"), Kind::forbidden_path,
       "Not allowed to open path /etc/passwd with editor"},
      {OpenerError::forbidden_url("javascript:alert(1)", std::nullopt), Kind::forbidden_url,
       "Not allowed to open url javascript:alert(1)"},
      {OpenerError::forbidden_url("https://example.com/", "browser"), Kind::forbidden_url,
       "Not allowed to open url https://example.com/ with browser"},
      {OpenerError::unsupported_platform(), Kind::unsupported_platform, "API not supported on the current platform"},
      {OpenerError::no_parent("/"), Kind::no_parent, "Path doesn't have a parent: /"},
      {OpenerError::file_url(), Kind::file_url, "Failed to convert path to file:// url"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.error.kind, c.kind);
    EXPECT_EQ(c.error.message(), c.text);
  }
}

TEST(DisplayCommand, QuotesEveryPart) {
  struct Case {
    Command command;
    const char* text;
  };
  const Case cases[] = {
      {{"/usr/bin/open", {"https://example.com/", "-a", "Safari"}},
       R"("/usr/bin/open" "https://example.com/" "-a" "Safari")"},
      {{"/usr/bin/gtk-launch", {}}, R"("/usr/bin/gtk-launch")"},
      {{"/bin/x", {""}}, R"("/bin/x" "")"},
      // Quotes and backslashes are escaped so each part stays readable as one.
      {{"/bin/x", {R"(say "hi")", R"(C:\dir)"}}, R"("/bin/x" "say \"hi\"" "C:\\dir")"},
      // So are control characters, keeping the message on one line.
      {{"/bin/x", {"a\nb\tc\rd\x01"}}, R"("/bin/x" "a\nb\tc\rd\u{1}")"},
      {{"/bin/x", {"caf\xC3\xA9 \xE2\x82\xAC"}}, "\"/bin/x\" \"caf\xC3\xA9 \xE2\x82\xAC\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_command(c.command), c.text);
  }
}

}  // namespace
}  // namespace veltrano::opener
