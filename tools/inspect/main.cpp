// veltrano-inspect: prints what the shell's facilities make of an input, for
// checking behaviour by hand and from scripts.
#include <iostream>
#include <string_view>
#include <vector>

#include "subcommand.h"

namespace veltrano::inspect {
namespace {

// Picks a subcommand by its first argument. main looks args[0] up in this table and print_usage
// lists the same rows, so a new row is enough to make a command both callable and listed.
constexpr Subcommand subcommands[] = {
    {"url", "parse a URL (or a file of them) and print the record", run_url},
    {"grant", "decide whether a page at an address may call a bridge command", run_grant},
    {"request", "decode a raw request to the ipc custom scheme", run_request},
    {"pattern", "match a URL against a URL pattern and print the groups", run_pattern},
};

void print_usage(std::ostream& out) {
  out << "usage: veltrano-inspect SUBCOMMAND [ARGS...]\n\nSubcommands:\n";
  for (const auto& command : subcommands) out << "  " << command.name << "\t" << command.summary << "\n";
  out << "\nRun a subcommand with --help for its arguments.\n";
}

}  // namespace
}  // namespace veltrano::inspect

int main(int argc, char** argv) {
  using namespace veltrano::inspect;
  // The views point into argv, which lasts as long as the process.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) {
    print_usage(std::cerr);
    return exit_usage;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    print_usage(std::cout);
    return exit_ok;
  }
  // subspan(1) drops the subcommand's name, so run sees only its own arguments; its return value
  // becomes the exit status.
  for (const auto& command : subcommands)
    if (command.name == args[0]) return command.run(Args(args).subspan(1), Io{std::cin, std::cout, std::cerr});
  std::cerr << "veltrano-inspect: unknown subcommand \"" << args[0] << "\"\n";
  print_usage(std::cerr);
  return exit_usage;
}
