/*
 * Runs the shell on the native platform and ends the process with the resulting status.
 */
#include "lib/run.h"

#include <cstdlib>

#include "lib/shell_services.h"
#include "lib/startup.h"
#include "platform/native.h"

namespace veltrano {

void run() {
  const ProcessSeam process = default_process_seam();
  auto platform = platform::make_native_platform();
  const int status =
      run_shell(*platform, system_services(), process, [] { return build_context(); }, platform::make_native_parts);
  // std::exit does not destroy local variables, so the platform is released here first.
  platform.reset();
  std::exit(status);
}

}  // namespace veltrano
