// Compares the shell's URL parser with an independent one: Node's URL class,
// which implements the same standard. The inputs are the URL fuzz target's
// seeds (the conformance cases among them) and inputs mutated from them
// with a fixed seed; both parsers get the same well-formed text, and every
// getter of the two records must agree, as must failure.
//
//   url_differential [--runs N] [--seed S] [--node PROGRAM] [--show-known]
//
// A disagreement is a fault in one of the two. The ones already judged are
// listed below with the verdict; any other fails the test and is printed to
// be judged (and fixed, or listed). A listed case that agrees again fails too,
// so the list stays true.
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_target.h"
#include "input_lines.h"
#include "mutator.h"
#include "url/url.h"
#include "urlpattern/regex_unicode.h"

namespace veltrano::fuzz {
namespace {

using nlohmann::json;

struct Case {
  std::string input;
  std::optional<std::string> base;
  auto operator<=>(const Case&) const = default;
};

// A disagreement judged against the standard's text.
struct Judged {
  std::string_view input;
  std::optional<std::string_view> base;
  std::string_view verdict;  // which side is wrong, and why
};

const std::vector<Judged> judged = {
};

constexpr std::array<std::string_view, 11> getters = {"href",     "origin",   "protocol", "username",
                                                     "password", "host",     "hostname", "port",
                                                     "pathname", "search",   "hash"};

json our_record(const Case& c) {
  const auto parsed = c.base ? url::parse(c.input, *c.base) : url::parse(c.input);
  if (!parsed) return {{"failure", true}};
  const std::array<std::string, 11> values = {parsed->href(),     parsed->origin(),   parsed->protocol(),
                                              parsed->username(), parsed->password(), parsed->host(),
                                              parsed->hostname(), parsed->port(),     parsed->pathname(),
                                              parsed->search(),   parsed->hash()};
  json record = json::object();
  for (std::size_t i = 0; i < getters.size(); ++i) record[getters[i]] = values[i];
  return record;
}

Case case_from(std::string_view text) {
  Case c;
  c.input = regex::to_well_formed(take_line(text));
  const std::string_view base = take_line(text);
  if (!base.empty()) c.base = regex::to_well_formed(base);
  return c;
}

std::vector<Case> make_cases(unsigned long runs, unsigned long seed) {
  const auto corpus = seeds();
  const auto words = dictionary();
  std::set<Case> cases;
  for (const std::string& text : corpus) cases.insert(case_from(text));
  Mutator mutator(seed, 256);
  for (unsigned long i = 0; i < runs; ++i) cases.insert(case_from(mutator.mutate(corpus[mutator.below(corpus.size())], words)));
  return {cases.begin(), cases.end()};
}

// Node's records for `cases`, in order; nothing when Node cannot be run.
std::optional<std::vector<json>> node_records(const std::vector<Case>& cases, const std::string& node) {
  const auto dir = std::filesystem::temp_directory_path() / ("url-differential-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto in_path = dir / "inputs.jsonl";
  const auto out_path = dir / "records.jsonl";
  {
    std::ofstream in(in_path, std::ios::binary);
    for (const Case& c : cases) in << json::array({c.input, c.base ? json(*c.base) : json()}).dump() << '\n';
  }
  const std::string command = "'" + node + "' '" VELTRANO_URL_RECORDS_SCRIPT "' < '" + in_path.string() + "' > '" +
                              out_path.string() + "'";
  const int status = std::system(command.c_str());
  std::vector<json> records;
  std::ifstream out(out_path, std::ios::binary);
  for (std::string line; std::getline(out, line);) records.push_back(json::parse(line, nullptr, false));
  std::filesystem::remove_all(dir);
  if (status != 0 || records.size() != cases.size()) return std::nullopt;
  return records;
}

const Judged* find_judged(const Case& c) {
  for (const Judged& j : judged) {
    if (j.input == c.input && j.base == c.base) return &j;
  }
  return nullptr;
}

std::string describe(const Case& c) {
  return json::array({c.input, c.base ? json(*c.base) : json()}).dump();
}

}  // namespace
}  // namespace veltrano::fuzz

int main(int argc, char** argv) {
  using namespace veltrano::fuzz;
  unsigned long runs = 20000;
  unsigned long seed = 1;
  std::string node = "node";
  bool show_known = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::stoul(argv[++i]);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = std::stoul(argv[++i]);
    } else if (arg == "--node" && i + 1 < argc) {
      node = argv[++i];
    } else if (arg == "--show-known") {
      show_known = true;
    } else {
      std::cerr << "usage: " << argv[0] << " [--runs N] [--seed S] [--node PROGRAM] [--show-known]\n";
      return 2;
    }
  }

  const auto cases = make_cases(runs, seed);
  const auto theirs = node_records(cases, node);
  if (!theirs) {
    std::cerr << "url_differential: could not run " << node << " (scripts/install-deps installs nodejs)\n";
    return 1;
  }
  int unjudged = 0;
  int known = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const json ours = our_record(cases[i]);
    const Judged* verdict = find_judged(cases[i]);
    if (ours == (*theirs)[i]) {
      if (verdict) {
        std::cout << "agrees now, remove from the judged list: " << describe(cases[i]) << "\n";
        ++unjudged;
      }
      continue;
    }
    if (verdict) {
      ++known;
      if (show_known) std::cout << "judged " << describe(cases[i]) << ": " << verdict->verdict << "\n";
      continue;
    }
    ++unjudged;
    std::cout << "disagreement on " << describe(cases[i]) << "\n  ours: " << ours.dump()
              << "\n  node: " << (*theirs)[i].dump() << "\n";
  }
  std::cout << cases.size() << " inputs from seed " << seed << ": " << known << " judged disagreements, " << unjudged
            << " to judge\n";
  return unjudged == 0 ? 0 : 1;
}
