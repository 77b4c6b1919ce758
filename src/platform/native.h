#pragma once
// The real platform layer of this build (GTK + WebKitGTK on Linux).
#include <memory>

#include "lib/shell_parts.h"
#include "platform/shell.h"

namespace veltrano::platform {

std::unique_ptr<Platform> make_native_platform();

// The notification centre and file manager of this desktop.
NativeParts make_native_parts();

}  // namespace veltrano::platform
