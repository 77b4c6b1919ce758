#include "lib/shell_services.h"

#include <cstdio>
#include <string>
#include <vector>

#include "lib/navigation_limits.h"
#include "lib/navigation_policy.h"
#include "opener/open_url.h"

namespace veltrano {

void write_standard_error_line(std::string_view line) {
  std::string text(line);
  text += '\n';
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
  // One line per stretch of dropped hand-overs, then the count: the opener's
  // limit has its own window.
  std::vector<support::LineRule> rules{
      {hand_over_dropped_line, {1, std::chrono::duration_cast<std::chrono::milliseconds>(unasked_hand_over_window)}},
  };
  auto lines = std::make_shared<support::LimitedLineWriter>(
      services.write_error_line ? services.write_error_line : write_standard_error_line,
      support::LineLimiter(usual_error_lines, std::move(rules)));
  ShellServices limited = services;
  limited.write_error_line = [lines](std::string_view line) { lines->write(line); };
  return {std::move(limited), std::move(lines)};
}

}  // namespace veltrano
