#pragma once
// The few outside effects the shell's hooks have, as values, so the page
// driver and the tests can observe them instead of the real ones.
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace veltrano {

struct ShellServices {
  // Writes one line (a line feed is added) to standard error.
  std::function<void(std::string_view)> write_error_line;
  // Hands an address to the system's default handler; the error is the
  // opener's display text.
  std::function<std::expected<void, std::string>(std::string_view address)> open_address;
};

// Writes `line` and a line feed to standard error, at once.
void write_standard_error_line(std::string_view line);

// Lines on standard error that report a failure inside a hook begin with the
// lower-case product name.
inline constexpr std::string_view diagnostic_prefix = "veltrano: ";

}  // namespace veltrano
