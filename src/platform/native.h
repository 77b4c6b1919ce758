#pragma once
// The real platform layer of this build (GTK + WebKitGTK on Linux).
#include <memory>

#include "platform/shell.h"

namespace veltrano::platform {

std::unique_ptr<Platform> make_native_platform();

}  // namespace veltrano::platform
