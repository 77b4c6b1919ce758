#pragma once

namespace veltrano {

// The whole shell: returns only if the platform's event loop returns without
// ending the process, which the real platform never does.
void run();

}  // namespace veltrano
