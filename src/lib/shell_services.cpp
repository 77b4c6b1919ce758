/*
 * Supplies the shell's real effects, and a copy of given services whose error lines pass through a
 * limiter while the opener stays as it was.
 */
#include "lib/shell_services.h"

#include <cstdio>
#include <string>
#include <vector>

#include "opener/open_url.h"

namespace veltrano {

void write_standard_error_line(std::string_view line) {
  std::string text(line);
  text += '\n';
  // Text and line feed go out in one call, so that another thread's stdio output cannot come
  // between them.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

ShellServices system_services() {
  return ShellServices{
      .write_error_line = write_standard_error_line,
      .open_address = [](std::string_view address) -> std::expected<void, std::string> {
        if (auto opened = opener::open_url(address); !opened) return std::unexpected(opened.error().message());
        return {};
      },
  };
}

LimitedServices with_limited_error_lines(const ShellServices& services) {
  // Calling an empty std::function throws, so standard error stands in for a missing writer.
  auto lines = std::make_shared<support::LimitedLineWriter>(
      services.write_error_line ? services.write_error_line : write_standard_error_line,
      support::LineLimiter(usual_error_lines, {}, error_line_budget));
  ShellServices limited = services;
  // The captured pointer keeps the writer alive as long as any copy of these services.
  limited.write_error_line = [lines](std::string_view line) { lines->write(line); };
  return {std::move(limited), std::move(lines)};
}

}  // namespace veltrano
