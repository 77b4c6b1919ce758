#pragma once
// The text of an operating-system error: "{description} (os error {code})".
#include <string>

namespace veltrano::support {

std::string os_error_text(int error_number);

}  // namespace veltrano::support
