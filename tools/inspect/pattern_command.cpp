// veltrano-inspect pattern: what a URL pattern compiles to and what it makes
// of an address.
#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>

#include "subcommand.h"
#include "urlpattern/urlpattern.h"

namespace veltrano::inspect {
namespace {

// Compiles a URL pattern and prints its component patterns, then the groups that one input gives.
// read_options sorts the arguments, run_pattern does the compiling and matching, and groups_json
// renders the groups of one component. The same base serves the pattern and the input. A pattern
// that fails to compile and an input that does not match both exit with 1; the JSON tells them
// apart.
constexpr std::string_view usage =
    "usage: veltrano-inspect pattern PATTERN INPUT [--base URL] [--ignore-case]\n"
    "\n"
    "  PATTERN        a whole URL pattern, e.g. \"https://*.example.com/:id\"\n"
    "  INPUT          the URL to match\n"
    "  --base URL     the base URL of a relative PATTERN and INPUT\n"
    "  --ignore-case  match the pathname, search and hash case-insensitively\n"
    "\n"
    "Prints {\"pattern\": {component: pattern string...}, \"matches\": true,\n"
    "\"groups\": {component: {\"input\": ..., \"groups\": {...}}...}} and exits 0,\n"
    "{\"pattern\": ..., \"matches\": false} and exits 1, or {\"failure\": TEXT} for a\n"
    "pattern that does not compile and exits 1. Unmatched optional groups are null.\n";

struct Options {
  std::string_view pattern;
  std::string_view input;
  // Unset when --base is absent, which differs from a base given as an empty string.
  std::optional<std::string_view> base;
  bool ignore_case = false;
};

std::optional<Options> read_options(Args args) {
  Options options;
  // Counts the plain arguments: the first is PATTERN, the second INPUT, and a third is refused.
  // Counting lets either be an empty string.
  std::size_t positional = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--base") {
      if (i + 1 >= args.size()) return std::nullopt;
      options.base = args[++i];
    } else if (arg == "--ignore-case") {
      options.ignore_case = true;
    } else if (arg.starts_with("--") || positional == 2) {
      return std::nullopt;
    } else {
      (positional++ == 0 ? options.pattern : options.input) = arg;
    }
  }
  if (positional != 2) return std::nullopt;
  return options;
}

// A group that took no part in the match has no value and becomes null. Starting from object()
// makes a component without groups print {} where a default value would print null.
nlohmann::ordered_json groups_json(const urlpattern::Groups& groups) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [name, value] : groups) out[name] = value ? nlohmann::ordered_json(*value) : nullptr;
  return out;
}

}  // namespace

int run_pattern(Args args, Io io) {
  int status = exit_ok;
  const auto options = options_or_usage(args, io, usage, read_options, status);
  if (!options) return status;

  const auto pattern = urlpattern::UrlPattern::create(options->pattern, options->base,
                                                      {.ignore_case = options->ignore_case});
  if (!pattern) {
    io.out << nlohmann::ordered_json{{"failure", pattern.error().message}}.dump() << "\n";
    return exit_failure;
  }

  nlohmann::ordered_json components;
  for (const auto id : urlpattern::kComponentIds) {
    components[std::string(urlpattern::component_name(id))] = pattern->pattern_string(id);
  }
  // Sits beside the component strings, though it is a boolean about the whole pattern.
  components["hasRegExpGroups"] = pattern->has_regexp_groups();
  nlohmann::ordered_json out{{"pattern", components}};

  // A URL string is the only input here, so exec() cannot fail.
  const auto result = *pattern->exec(options->input, options->base);
  out["matches"] = result.has_value();
  if (!result) {
    io.out << out.dump() << "\n";
    return exit_failure;
  }
  // Walks the same component ids as above, so its keys match those of the pattern object, less
  // hasRegExpGroups.
  nlohmann::ordered_json groups;
  for (const auto id : urlpattern::kComponentIds) {
    const auto& component = result->component(id);
    groups[std::string(urlpattern::component_name(id))] = {{"input", component.input},
                                                           {"groups", groups_json(component.groups)}};
  }
  out["groups"] = groups;
  io.out << out.dump() << "\n";
  return exit_ok;
}

}  // namespace veltrano::inspect
