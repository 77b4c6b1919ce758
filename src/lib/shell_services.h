#pragma once
#include "lib/services.h"

namespace veltrano {

// The real effects: standard error and the system opener.
ShellServices system_services();

}  // namespace veltrano
