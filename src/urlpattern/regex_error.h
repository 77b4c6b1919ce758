#pragma once
// The failure of compiling a regular expression: its message says what is
// wrong and where, like a JavaScript SyntaxError's.
#include <string>

namespace veltrano::regex {

struct SyntaxError {
  std::string message;
};

}  // namespace veltrano::regex
