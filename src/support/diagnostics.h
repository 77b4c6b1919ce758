#pragma once
// Lines on standard error that report a failure inside the running shell
// begin with the lower-case product name, whichever part writes them.
#include <string_view>

namespace veltrano::support {

inline constexpr std::string_view diagnostic_prefix = "veltrano: ";

}  // namespace veltrano::support
