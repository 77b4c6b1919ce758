#pragma once
// The one failure of the URL pattern API, where JavaScript would throw a
// TypeError: its message says what was refused.
#include <string>
#include <string_view>

namespace veltrano::urlpattern {

struct TypeError {
  std::string message;
};

// A component pattern that does not compile, with the reason.
inline TypeError component_pattern_error(std::string_view component, std::string_view pattern,
                                         const TypeError& cause) {
  std::string message = "Invalid ";
  message += component;
  message += " pattern \"";
  message += pattern;
  message += "\": ";
  message += cause.message;
  return {std::move(message)};
}

// The refusal of a pattern string that names no protocol when no base URL
// is given.
inline TypeError relative_pattern_without_base(std::string_view pattern) {
  std::string message = "Invalid pattern \"";
  message += pattern;
  message += "\": a relative pattern needs a base URL";
  return {std::move(message)};
}

}  // namespace veltrano::urlpattern
