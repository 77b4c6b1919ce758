#include "platform/native.h"

#include "platform/gtk/gtk_platform.h"

namespace veltrano::platform {

std::unique_ptr<Platform> make_native_platform() { return std::make_unique<gtk::GtkPlatform>(); }

}  // namespace veltrano::platform
