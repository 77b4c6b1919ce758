#include "lib/shell_services.h"

#include <cstdio>
#include <string>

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

}  // namespace veltrano
