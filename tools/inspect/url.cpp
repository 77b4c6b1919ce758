// veltrano-inspect url: the URL record of an input as the shell's parser
// sees it, or the parser's failure message.
#include <nlohmann/json.hpp>

#include <fstream>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "subcommand.h"
#include "url/url.h"

namespace veltrano::inspect {
namespace {

// Parses URLs and prints what the parser made of them, in one of two modes. read_options makes
// sure that exactly one mode is chosen; run_url parses the base first, if there is one, and then
// either hands a stream to print_lines or prints one record through record_json. The one-input
// mode reports a failure in its exit status too, print_lines only in its output.
constexpr std::string_view usage =
    "usage: veltrano-inspect url [--] INPUT [--base URL]\n"
    "       veltrano-inspect url --lines FILE [--base URL]\n"
    "\n"
    "  INPUT         print the URL record as one JSON object of the URL API's getters\n"
    "                (href, origin, protocol, username, password, host, hostname, port,\n"
    "                pathname, search, hash), or {\"failure\": MESSAGE}; exit 1 on failure\n"
    "  --lines FILE  parse every line of FILE (\"-\": standard input) and print the line,\n"
    "                a tab, and the href or FAILURE\n"
    "  --base URL    resolve the inputs against URL\n";

struct Options {
  std::optional<std::string_view> input;
  std::optional<std::string_view> lines_file;
  std::optional<std::string_view> base;
};

std::optional<Options> read_options(Args args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // For "-- --x" the input is --x. A "--" with nothing after it, or one that follows an input,
    // is refused by the branches below.
    if (arg == "--" && i + 1 < args.size() && !options.input) {
      options.input = args[++i];  // an input that starts with "--"
    } else if (arg == "--base" || arg == "--lines") {
      if (i + 1 >= args.size()) return std::nullopt;
      // Refers to the chosen field, so one check refuses a repeated --base or --lines.
      auto& slot = arg == "--base" ? options.base : options.lines_file;
      if (slot) return std::nullopt;
      slot = args[++i];
    } else if (arg.starts_with("--") || options.input) {
      return std::nullopt;
    } else {
      options.input = arg;
    }
  }
  // Exactly one of INPUT and --lines.
  if (options.input.has_value() == options.lines_file.has_value()) return std::nullopt;
  return options;
}

nlohmann::ordered_json record_json(const url::Url& parsed) {
  return {
      {"href", parsed.href()},         {"origin", parsed.origin()},     {"protocol", parsed.protocol()},
      {"username", parsed.username()}, {"password", parsed.password()}, {"host", parsed.host()},
      {"hostname", parsed.hostname()}, {"port", parsed.port()},         {"pathname", parsed.pathname()},
      {"search", parsed.search()},     {"hash", parsed.hash()},
  };
}

// An empty line is parsed like any other, and a last line without a newline still counts. base may
// be null, for inputs that stand alone.
int print_lines(std::istream& in, const url::Url* base, std::ostream& out) {
  std::string line;
  while (std::getline(in, line)) {
    const auto parsed = url::parse(line, base);
    out << line << '\t' << (parsed ? parsed->href() : "FAILURE") << '\n';
  }
  return exit_ok;
}

}  // namespace

int run_url(Args args, Io io) {
  int status = exit_ok;
  const auto options = options_or_usage(args, io, usage, read_options, status);
  if (!options) return status;
  // Holds the parsed base for the rest of the function, because base_pointer points into it.
  std::optional<url::Url> base;
  if (options->base) {
    auto parsed_base = url::parse(*options->base);
    if (!parsed_base) {
      io.err << "veltrano-inspect: --base does not parse: " << parsed_base.error().message << "\n";
      // A bad base is bad usage, status 2, where a bad input is a result with status 1.
      return exit_usage;
    }
    base = std::move(*parsed_base);
  }
  const url::Url* base_pointer = base ? &*base : nullptr;

  if (options->lines_file) {
    if (*options->lines_file == "-") return print_lines(io.in, base_pointer, io.out);
    std::ifstream file{std::string(*options->lines_file)};
    if (!file) {
      io.err << "veltrano-inspect: cannot read " << *options->lines_file << "\n";
      return exit_usage;
    }
    return print_lines(file, base_pointer, io.out);
  }

  // Without --lines, read_options guarantees an input, so there is a value to dereference.
  const auto parsed = url::parse(*options->input, base_pointer);
  if (!parsed) {
    io.out << nlohmann::ordered_json{{"failure", parsed.error().message}}.dump() << "\n";
    return exit_failure;
  }
  io.out << record_json(*parsed).dump() << "\n";
  return exit_ok;
}

}  // namespace veltrano::inspect
