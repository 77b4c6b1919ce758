#pragma once
// Starting a launcher program: detached for the default handler, or run to
// its end for a named application. No shell is involved and the program path
// is never searched, so arguments need no quoting.
#include <expected>
#include <string>
#include <vector>

#include "opener/opener_error.h"
#include "opener/system_calls.h"

namespace veltrano::opener {

struct Command {
  std::string program;  // an absolute path
  std::vector<std::string> arguments;
};

// Starts `command` in a session of its own, not as a child of this process,
// with standard streams on /dev/null and this process's environment and
// working directory. Returns once the program has been executed or has
// failed to start; never waits for it to finish. Safe to call from a process
// with threads.
std::expected<void, OpenerError> start_detached(const Command& command,
                                                const SystemCalls& calls = real_system_calls());

// Runs `command` with standard streams on /dev/null and waits for it. Any
// exit status but 0 fails with "Launcher {command} failed with {status}",
// the raw wait status in decimal.
std::expected<void, OpenerError> run_to_completion(const Command& command,
                                                   const SystemCalls& calls = real_system_calls());

// The program and its arguments, each in double quotes (with '"', '\' and
// control characters escaped by a backslash), separated by blanks.
std::string display_command(const Command& command);

}  // namespace veltrano::opener
