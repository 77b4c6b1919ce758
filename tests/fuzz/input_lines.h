#pragma once
// Cuts a fuzz input into lines, for targets whose input holds several
// values (a URL and its base, a request's head and body).
#include <string_view>

namespace veltrano::fuzz {

// The text before the next line feed (or all of it), and removes it and the
// line feed from `text`.
inline std::string_view take_line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == text.npos ? text.size() : end + 1);
  return line;
}

}  // namespace veltrano::fuzz
