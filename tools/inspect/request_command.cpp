// veltrano-inspect request: what the bridge makes of a raw request to the
// "ipc" custom scheme, before any key or grant is checked.
#include <nlohmann/json.hpp>

#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "bridge/scheme_transport.h"
#include "subcommand.h"

namespace veltrano::inspect {
namespace {

// Builds a scheme request from the command line, runs it through bridge::read_scheme_request and
// prints what comes back. read_options fills the request except for a body from a file, which
// run_request reads before the call. The result is either a decoded call, rendered by
// request_json, or the status and body the scheme would answer with.
constexpr std::string_view usage =
    "usage: veltrano-inspect request [--method METHOD] [--header 'NAME: VALUE']...\n"
    "                                [--body TEXT | --body-file FILE] --path PATH\n"
    "\n"
    "  --method METHOD   default POST\n"
    "  --header H        one request header; repeat for more\n"
    "  --body TEXT       the request body\n"
    "  --body-file FILE  the request body from FILE (\"-\": standard input)\n"
    "  --path PATH       the request path or whole address, still percent-encoded,\n"
    "                    e.g. /plugin%3Anotification%7Cnotify\n"
    "\n"
    "Prints {\"request\": ...} with the decoded call and exits 0, or the answer the\n"
    "scheme gives instead ({\"status\": N, \"failure\": TEXT}, or the preflight answer)\n"
    "and exits 1.\n";

struct Options {
  platform::SchemeRequest request{.method = "POST"};
  // Kept as a name while the arguments are parsed, so bad usage is found before anything is read.
  std::optional<std::string_view> body_file;
  bool have_path = false;
};

std::optional<Options> read_options(Args args) {
  Options options;
  bool have_body = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Each argument here is a flag with a value, so the loop takes them in pairs and an odd one
    // out is bad usage.
    if (i + 1 >= args.size()) return std::nullopt;
    const std::string_view value = args[++i];
    if (arg == "--method") {
      options.request.method = value;
    } else if (arg == "--path") {
      if (options.have_path) return std::nullopt;
      options.request.uri = value;
      options.have_path = true;
    } else if (arg == "--header") {
      // Splits at the first colon, so "X: a:b" gives the name X and the value a:b. Only blanks
      // before the value are dropped.
      const std::size_t colon = value.find(':');
      if (colon == value.npos) return std::nullopt;
      std::string_view field = value.substr(colon + 1);
      while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
      options.request.headers.push_back({std::string(value.substr(0, colon)), std::string(field)});
    } else if ((arg == "--body" || arg == "--body-file") && !have_body) {
      // Shared by both body flags: a second one of either kind falls to the last branch and is
      // refused.
      have_body = true;
      if (arg == "--body") {
        options.request.body = value;
      } else {
        options.body_file = value;
      }
    } else {
      return std::nullopt;
    }
  }
  if (!options.have_path) return std::nullopt;
  return options;
}

// An empty stream gives an empty string; nullopt is kept for a stream gone bad.
std::optional<std::string> read_all(std::istream& in) {
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

nlohmann::ordered_json request_json(const bridge::BridgeRequest& request) {
  nlohmann::ordered_json headers = nlohmann::ordered_json::array();
  // Two-element arrays leave room for repeated names, which the keys of an object would not.
  for (const auto& h : request.headers.entries()) headers.push_back({h.name, h.value});
  nlohmann::ordered_json body;
  if (auto* json = std::get_if<nlohmann::json>(&request.body)) {
    body["json"] = *json;
  } else {
    const std::string& bytes = std::get<bridge::RawBytes>(request.body).data;
    // Raw bytes need not be UTF-8, which dump requires of strings, so they are printed as numbers;
    // unsigned char makes 0xFF come out as 255, not -1.
    body["bytes"] = nlohmann::ordered_json::array();
    for (unsigned char byte : bytes) body["bytes"].push_back(byte);
  }
  return {
      {"command", request.command}, {"callback", request.callback},     {"error", request.error},
      {"caller", request.caller.href()}, {"invoke_key", request.invoke_key}, {"headers", headers},
      {"body", body},
  };
}

}  // namespace

int run_request(Args args, Io io) {
  int status = exit_ok;
  auto options = options_or_usage(args, io, usage, read_options, status);
  if (!options) return status;
  if (options->body_file) {
    std::optional<std::string> body;
    if (*options->body_file == "-") {
      body = read_all(io.in);
    } else if (std::ifstream file{std::string(*options->body_file), std::ios::binary}; file) {
      body = read_all(file);
    }
    // Still unset when the file did not open or reading it failed.
    if (!body) {
      io.err << "veltrano-inspect: cannot read " << *options->body_file << "\n";
      return exit_usage;
    }
    options->request.body = std::move(*body);
  }

  auto read = bridge::read_scheme_request(std::move(options->request));
  if (!read) {
    nlohmann::ordered_json out{{"status", read.error().status}};
    // An answer without a body prints its status alone.
    if (!read.error().body.empty()) out["failure"] = read.error().body;
    io.out << out.dump() << "\n";
    return exit_failure;
  }
  io.out << nlohmann::ordered_json{{"request", request_json(*read)}}.dump() << "\n";
  return exit_ok;
}

}  // namespace veltrano::inspect
