// veltrano-inspect grant: whether the shell's grant table lets a page at an
// address call a command, and which entries admit it.
#include <nlohmann/json.hpp>

#include <ostream>
#include <string>

#include "bridge/caller_origin.h"
#include "bridge/shell_grants.h"
#include "shell/build_config.h"
#include "shell/config.h"
#include "subcommand.h"

namespace veltrano::inspect {
namespace {

// Asks the compiled-in grant table one question. read_options fills Options, run_grant classifies
// the parsed address against the frontend address, and the table's decision is printed as one JSON
// object. The table and the frontend address are built from the same home domain, so both describe
// the same build.
constexpr std::string_view usage =
    "usage: veltrano-inspect grant COMMAND --origin URL [--window LABEL]\n"
    "\n"
    "  COMMAND         the full command name, e.g. plugin:notification|notify\n"
    "  --origin URL    the calling page's address\n"
    "  --window LABEL  the window (and web view) label; default \"main\"\n"
    "\n"
    "Prints {\"caller\": ..., \"granted\": true, \"entries\": [...]} and exits 0, or\n"
    "{\"caller\": ..., \"granted\": false, \"refusal\": TEXT} and exits 1.\n";

// The fields are views into the argument strings, which must outlive them.
struct Options {
  std::string_view command;
  std::string_view origin;
  std::string_view window = config::main_window_label;
};

std::optional<Options> read_options(Args args) {
  Options options;
  bool have_command = false, have_origin = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--origin" || arg == "--window") {
      // A flag takes the next argument whatever it looks like, so a flag in last place is bad
      // usage.
      if (i + 1 >= args.size()) return std::nullopt;
      (arg == "--origin" ? options.origin : options.window) = args[++i];
      // Noted apart from the text, so that an empty --origin still counts as given.
      if (arg == "--origin") have_origin = true;
    } else if (arg.starts_with("--") || have_command) {
      return std::nullopt;
    } else {
      options.command = arg;
      have_command = true;
    }
  }
  if (!have_command || !have_origin) return std::nullopt;
  return options;
}

// An entry for remote callers also shows its address pattern; a local one is printed without.
nlohmann::ordered_json entry_json(const bridge::GrantEntry& entry) {
  nlohmann::ordered_json out;
  if (auto* remote = std::get_if<bridge::RemoteCaller>(&entry.caller)) {
    out["caller"] = "remote";
    out["pattern"] = remote->pattern->text();
  } else {
    out["caller"] = "local";
  }
  out["windows"] = entry.windows;
  out["webviews"] = entry.webviews;
  return out;
}

}  // namespace

int run_grant(Args args, Io io) {
  int status = exit_ok;
  const auto options = options_or_usage(args, io, usage, read_options, status);
  if (!options) return status;
  auto caller = url::parse(options->origin);
  if (!caller) {
    io.out << nlohmann::ordered_json{{"failure", "--origin does not parse: " + caller.error().message}}.dump() << "\n";
    return exit_failure;
  }
  auto table = bridge::shell_grant_table(build::home_domain);
  auto frontend = url::parse(config::frontend_address(build::home_domain));
  // Either failure ends the run; when both fail, only the table's message is printed.
  if (!table || !frontend) {
    io.err << "veltrano-inspect: the compiled-in grants do not build: "
           << (table ? frontend.error().message : table.error()) << "\n";
    return exit_failure;
  }

  const bridge::CallerOrigin origin = bridge::classify_caller(*caller, *frontend);
  nlohmann::ordered_json out{
      {"command", options->command},
      {"caller", {{"kind", origin.is_local() ? "local" : "remote"}, {"address", origin.address.href()}}},
  };
  // The one label serves as both window and web view, so a web view whose label differs from its
  // window's cannot be asked about.
  auto decision = table->authorise(options->command, origin, options->window, options->window);
  if (!decision) {
    // A refusal is a result, not an error: it goes to standard output, and the status lets scripts
    // test for it.
    out["granted"] = false;
    out["refusal"] = decision.error();
    io.out << out.dump() << "\n";
    return exit_failure;
  }
  out["granted"] = true;
  out["entries"] = nlohmann::ordered_json::array();
  for (const bridge::GrantEntry* entry : *decision) out["entries"].push_back(entry_json(*entry));
  io.out << out.dump() << "\n";
  return exit_ok;
}

}  // namespace veltrano::inspect
