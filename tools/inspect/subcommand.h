#pragma once
// A subcommand of veltrano-inspect: its name, a one-line summary for the
// overall usage text, and the function that runs it on the remaining
// arguments. Each lives in its own file and has one row in main.cpp.
#include <optional>
#include <ostream>
#include <span>
#include <string_view>

namespace veltrano::inspect {

// Exit statuses shared by the subcommands.
inline constexpr int exit_ok = 0;
inline constexpr int exit_failure = 1;  // the input was refused
inline constexpr int exit_usage = 2;

struct Io {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

using Args = std::span<const std::string_view>;

struct Subcommand {
  std::string_view name;
  std::string_view summary;
  int (*run)(Args args, Io io);
};

// The start every subcommand shares: answers --help with `usage`, or reads
// the options with `read`; bad usage prints `usage` to standard error.
// Without options, `status` holds the exit status to return.
template <typename Read>
auto options_or_usage(Args args, Io io, std::string_view usage, Read read, int& status) -> decltype(read(args)) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    io.out << usage;
    status = exit_ok;
    return std::nullopt;
  }
  auto options = read(args);
  if (!options) {
    io.err << usage;
    status = exit_usage;
  }
  return options;
}

// The subcommands, defined in their own files.
int run_url(Args args, Io io);
int run_grant(Args args, Io io);
int run_request(Args args, Io io);
int run_pattern(Args args, Io io);

}  // namespace veltrano::inspect
