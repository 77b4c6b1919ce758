// Compares the shell's URL parser with an independent one: Node's URL class,
// which implements the same standard. The inputs are the URL fuzz target's
// seeds (the conformance cases among them), inputs mutated from them and
// inputs put together from the target's dictionary, all from a fixed seed;
// both parsers get the same well-formed text, and every getter of the two
// records must agree, as must failure.
//
//   url_differential [--runs N] [--seed S] [--node PROGRAM] [--show-judged]
//
// A disagreement is a fault in one of the two. The kinds already judged
// against the standard's text are the rules below, each with its verdict;
// a rule must account for the whole difference, and anything no rule
// accounts for fails the test and is printed to be judged (and fixed, or
// given a rule).
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <unicode/uidna.h>

#include "fuzz_target.h"
#include "input_lines.h"
#include "mutator.h"
#include "url/errors.h"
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

// The disagreements judged so far: where Node's URL follows an older
// edition of the standard, and faults of its own.
enum class Rule {
  caret,
  opaque_space,
  ascii_punycode,
  final_double_dot,
  opaque_base,
  dot_segments,
  drive_letter_prefix,
  empty_query_kept,
  check_bidi,
  strict_punycode,
};

struct Verdict {
  Rule rule;
  std::string_view text;
};

constexpr Verdict verdicts[] = {
    {Rule::caret,
     "Node is wrong (older edition): \"^\" is in the path percent-encode set, so a path writes it "
     "as %5E"},
    {Rule::opaque_space,
     "Node is wrong (older edition): in the opaque path state a space followed by \"?\" or \"#\" "
     "is written as %20, so that the path does not end in a space"},
    {Rule::ascii_punycode,
     "Node is wrong (older edition): a domain that is all ASCII is only lowercased, whatever "
     "ToASCII makes of its \"xn--\" labels (invalid Punycode included); Node refuses it"},
    {Rule::final_double_dot,
     "Node is wrong: a path ending in a \"..\" segment is shortened and then gets an empty "
     "segment, so \"..\" against \"abc://x/y\" gives the path \"/\", not an empty one"},
    {Rule::opaque_base,
     "Node is wrong: a base URL with an opaque path (\"sc:x\", \"sc:\") only takes references that "
     "start with \"#\"; anything else is a failure"},
    {Rule::dot_segments,
     "Node is wrong: a \"..\" segment removes the segment before it even when that one starts "
     "with a dot (\"urn://h//a/.x/../b\" has the path \"//a/b\"); Node keeps both"},
    {Rule::drive_letter_prefix,
     "Node is wrong: only a whole normalized Windows drive letter (\"C:\") is kept when a file URL's "
     "path is shortened or taken from the base; a segment that merely starts like one (\"C:T\") goes "
     "like any other"},
    {Rule::check_bidi,
     "Node is wrong: ToASCII runs with CheckBidi, so a domain with a right-to-left label that breaks "
     "the Bidi rule (\"\u0669\" alone, \"net\u074D\") is a failure; Node takes some of them"},
    {Rule::strict_punycode,
     "Node is wrong: a domain that is not all ASCII goes through ToASCII with IgnoreInvalidPunycode "
     "off, so an \"xn--\" label in it that does not decode to a valid label is a failure"},
    {Rule::empty_query_kept,
     "Node is wrong: an empty reference, or one that is only a fragment, keeps the base's query "
     "even when it is empty (\"#x\" against \"file:///test?\" is \"file:///test?#x\")"},
};

constexpr std::array<std::string_view, 11> getters = {"href",     "origin", "protocol", "username",
                                                     "password", "host",   "hostname", "port",
                                                     "pathname", "search", "hash"};

json record_of(const std::expected<url::Url, url::ParseError>& parsed) {
  if (!parsed) return {{"failure", true}};
  const std::array<std::string, 11> values = {parsed->href(),     parsed->origin(),   parsed->protocol(),
                                              parsed->username(), parsed->password(), parsed->host(),
                                              parsed->hostname(), parsed->port(),     parsed->pathname(),
                                              parsed->search(),   parsed->hash()};
  json record = json::object();
  for (std::size_t i = 0; i < getters.size(); ++i) record[getters[i]] = values[i];
  return record;
}

std::expected<url::Url, url::ParseError> parse_case(const Case& c) {
  return c.base ? url::parse(c.input, *c.base) : url::parse(c.input);
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != text.npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

std::string lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// The input as the parser reads it: without leading and trailing C0
// controls and spaces, and without tabs and newlines.
std::string parsed_text(std::string_view input) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  std::string out;
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

bool ends_in_double_dot(std::string_view input) {
  const std::string path = lowercase(input.substr(0, input.find_first_of("?#")));
  for (std::string_view dots : {"..", ".%2e", "%2e.", "%2e%2e"}) {
    if (path == dots || path.ends_with("/" + std::string(dots)) || path.ends_with("\\" + std::string(dots))) return true;
  }
  return false;
}

bool is_double_dot(std::string_view segment) {
  const std::string lower = lowercase(segment);
  return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

bool is_single_dot(std::string_view segment) { return segment == "." || lowercase(segment) == "%2e"; }

// A serialised path ("/a/./b/../c") with its dot segments resolved as the
// path state resolves them.
std::string without_dot_segments(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 1;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    const bool last = end == path.size();
    if (is_double_dot(segment)) {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (is_single_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (std::string_view segment : segments) out.append("/").append(segment);
  return out;
}

// The first segment of a path when it starts like a Windows drive letter
// but is longer ("C:T"), else nothing.
std::optional<std::string_view> drive_like_segment(std::string_view path) {
  if (!path.starts_with('/')) return std::nullopt;
  const std::string_view first = path.substr(1, path.find('/', 1) - 1);
  const bool drive_like = first.size() > 2 && std::isalpha(static_cast<unsigned char>(first[0])) &&
                          (first[1] == ':' || first[1] == '|');
  if (!drive_like) return std::nullopt;
  return first;
}

// The faults UTS #46 ToASCII finds in `host`, with the options the URL
// standard sets for a domain that is not all ASCII (the checks it turns off
// left out).
std::uint32_t domain_faults(const std::string& host) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UIDNA, void (*)(UIDNA*)> processor(
      uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status), uidna_close);
  if (U_FAILURE(status)) return 0;
  char out[1024];
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  uidna_nameToASCII_UTF8(processor.get(), host.data(), static_cast<std::int32_t>(host.size()), out, sizeof out, &info,
                         &status);
  constexpr std::uint32_t not_checked = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                        UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                        UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  return U_SUCCESS(status) ? info.errors & ~not_checked : 0;
}

// Which rule accounts for our refusing a domain, not all ASCII, that Node
// took and wrote as `node_host`.
std::optional<Rule> domain_refusal(const std::string& node_host) {
  const std::uint32_t faults = domain_faults(node_host);
  if (faults == UIDNA_ERROR_BIDI) return Rule::check_bidi;
  constexpr std::uint32_t punycode = UIDNA_ERROR_INVALID_ACE_LABEL | UIDNA_ERROR_PUNYCODE;
  if (faults != 0 && (faults & ~punycode) == 0) return Rule::strict_punycode;
  return std::nullopt;
}

bool has_ascii_punycode_label(std::string_view host) {
  for (std::size_t start = 0; start <= host.size();) {
    const std::size_t end = std::min(host.find('.', start), host.size());
    if (lowercase(host.substr(start, end - start)).starts_with("xn--")) return true;
    start = end + 1;
  }
  return false;
}

// The rules that turn Node's record into ours, or nothing when no set of
// rules accounts for the whole difference.
std::optional<std::set<Rule>> explain(const Case& c, const std::expected<url::Url, url::ParseError>& ours_url,
                                      const json& ours, const json& node,
                                      const std::function<const json*(const Case&)>& node_record_of) {
  if (!ours_url && node.contains("failure")) return std::nullopt;  // they agree
  if (!ours_url) {
    // We refuse what Node takes: a domain that is not all ASCII and fails
    // ToASCII (the Bidi rule, Punycode), or a relative reference to an
    // opaque base.
    if (ours_url.error().message == url::errors::invalid_domain) {
      // In the URL, or in its base as Node read it.
      if (const auto rule = domain_refusal(node["hostname"])) return std::set{*rule};
      const json* base_record = c.base ? node_record_of(Case{*c.base, std::nullopt}) : nullptr;
      const auto base = c.base ? url::parse(*c.base) : std::expected<url::Url, url::ParseError>();
      if (base_record && !base && base.error().message == url::errors::invalid_domain &&
          !base_record->contains("failure")) {
        if (const auto rule = domain_refusal((*base_record)["hostname"])) return std::set{*rule};
      }
    }
    if (ours_url.error().message != url::errors::relative_with_opaque_base || !c.base) return std::nullopt;
    const auto base = url::parse(*c.base);
    if (!base || !base->has_opaque_path() || parsed_text(c.input).starts_with('#')) return std::nullopt;
    return std::set{Rule::opaque_base};
  }
  if (node.contains("failure")) {
    // Node refuses what we take: only for an ASCII host with an "xn--" label,
    // in the URL or its base.
    const auto base = c.base ? url::parse(*c.base) : std::expected<url::Url, url::ParseError>();
    const bool punycode = has_ascii_punycode_label(ours_url->hostname()) ||
                          (c.base && base && has_ascii_punycode_label(base->hostname()));
    if (!punycode) return std::nullopt;
    return std::set{Rule::ascii_punycode};
  }
  // Both parse. A blob URL's origin is that of the URL in its path, which
  // Node refuses for an "xn--" label.
  if (ours_url->scheme() == "blob" && node["origin"] == "null" && ours["origin"] != "null") {
    const auto inner = url::parse(ours_url->pathname_view());
    if (!inner || !has_ascii_punycode_label(inner->hostname())) return std::nullopt;
    json without_origin = ours;
    without_origin["origin"] = "null";
    if (without_origin != node) return std::nullopt;
    return std::set{Rule::ascii_punycode};
  }
  // Otherwise only the path may differ, by the rules below, the href only
  // by the path or by an empty query Node dropped, and a blob URL's origin
  // only as the path it comes from.
  bool origin_follows_path = false;
  if (ours_url->scheme() == "blob" && ours["origin"] != node["origin"]) {
    const auto inner = url::parse(std::string(node["pathname"]));
    const bool tuple = inner && (inner->scheme() == "http" || inner->scheme() == "https");
    if (node["origin"] != (tuple ? inner->origin() : "null")) return std::nullopt;
    origin_follows_path = true;
  }
  for (std::string_view name : getters) {
    if (name == "origin" && origin_follows_path) continue;
    if (name != "href" && name != "pathname" && ours[name] != node[name]) return std::nullopt;
  }
  const std::string_view href = ours_url->href_view();
  // An empty query that can only have come from the base.
  const std::string reference = parsed_text(c.input);
  const auto base = c.base ? url::parse(*c.base) : std::expected<url::Url, url::ParseError>();
  if (ours["pathname"] == node["pathname"] && ours_url->query_view() == std::string_view() && c.base && base &&
      base->query_view() == std::string_view() && reference.substr(0, reference.find('#')).find('?') == std::string::npos) {
    const std::size_t query = href.find('?', static_cast<std::size_t>(ours_url->pathname_view().data() - href.data()));
    if (std::string(href.substr(0, query)) + std::string(href.substr(query + 1)) != node["href"]) return std::nullopt;
    return std::set{Rule::empty_query_kept};
  }
  std::set<Rule> used;
  std::string path = node["pathname"];
  auto apply = [&](Rule rule, std::string changed) {
    if (changed != path) used.insert(rule);
    path = std::move(changed);
  };
  if (!ours_url->has_opaque_path()) {
    apply(Rule::caret, replace_all(path, "^", "%5E"));
    apply(Rule::dot_segments, without_dot_segments(path));
  }
  if (const auto segment = drive_like_segment(path); segment && ours_url->scheme() == "file") {
    // Without the segment in front, a drive letter after it comes first in
    // the path, where "C|" is written "C:".
    std::string rest = path.substr(segment->size() + 1);
    if (rest.size() >= 3 && std::isalpha(static_cast<unsigned char>(rest[1])) && rest[2] == '|' &&
        (rest.size() == 3 || rest[3] == '/')) {
      rest[2] = ':';
    }
    if (rest == ours["pathname"]) apply(Rule::drive_letter_prefix, rest);
  }
  if (ours_url->has_opaque_path() && (ours_url->query_view() || ours_url->fragment_view()) && path.ends_with(' ')) {
    apply(Rule::opaque_space, path.substr(0, path.size() - 1) + "%20");
  }
  // The "..", in the reference or in the base it takes its path from.
  const bool double_dot = ends_in_double_dot(reference) || (c.base && ends_in_double_dot(parsed_text(*c.base)));
  if (path.empty() && !ours_url->has_opaque_path() && double_dot) {
    apply(Rule::final_double_dot, "/");
  }
  if (path != ours["pathname"]) return std::nullopt;
  const std::size_t path_begin = static_cast<std::size_t>(ours_url->pathname_view().data() - href.data());
  const std::string node_href = std::string(href.substr(0, path_begin)) + std::string(node["pathname"]) +
                                std::string(href.substr(path_begin + ours_url->pathname_view().size()));
  if (node_href != node["href"]) return std::nullopt;
  return used;
}

Case case_from(std::string_view text) {
  Case c;
  c.input = regex::to_well_formed(take_line(text));
  const std::string_view base = take_line(text);
  if (!base.empty()) c.base = regex::to_well_formed(base);
  return c;
}

// The seeds, inputs mutated from them, and inputs joined from dictionary
// words (with a seed's base, or none).
std::vector<Case> make_cases(unsigned long runs, unsigned long seed) {
  const auto corpus = seeds();
  const auto words = dictionary();
  std::set<Case> cases;
  for (const std::string& text : corpus) cases.insert(case_from(text));
  Mutator mutator(seed, 256);
  for (unsigned long i = 0; i < runs; ++i) {
    if (i % 4 != 3) {
      cases.insert(case_from(mutator.mutate(corpus[mutator.below(corpus.size())], words)));
      continue;
    }
    std::string joined;
    for (std::size_t n = 1 + mutator.below(12); n > 0; --n) joined += words[mutator.below(words.size())];
    Case c = case_from(joined);
    if (mutator.below(2) == 0) c.base = case_from(corpus[mutator.below(corpus.size())]).base;
    cases.insert(std::move(c));
  }
  // Each base on its own as well, to see where Node read a base that we
  // refuse.
  std::set<Case> bases;
  for (const Case& c : cases) {
    if (c.base) bases.insert(Case{*c.base, std::nullopt});
  }
  cases.merge(bases);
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

std::string describe(const Case& c) { return json::array({c.input, c.base ? json(*c.base) : json()}).dump(); }

}  // namespace
}  // namespace veltrano::fuzz

int main(int argc, char** argv) {
  using namespace veltrano::fuzz;
  unsigned long runs = 20000;
  unsigned long seed = 1;
  std::string node = "node";
  bool show_judged = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::stoul(argv[++i]);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = std::stoul(argv[++i]);
    } else if (arg == "--node" && i + 1 < argc) {
      node = argv[++i];
    } else if (arg == "--show-judged") {
      show_judged = true;
    } else {
      std::cerr << "usage: " << argv[0] << " [--runs N] [--seed S] [--node PROGRAM] [--show-judged]\n";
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
  std::map<Rule, int> judged;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto parsed = parse_case(cases[i]);
    const json ours = record_of(parsed);
    const json& node_record = (*theirs)[i];
    if (ours == node_record) continue;
    const auto rules = explain(cases[i], parsed, ours, node_record, [&](const Case& wanted) -> const json* {
      const auto found = std::lower_bound(cases.begin(), cases.end(), wanted);
      return found != cases.end() && *found == wanted ? &(*theirs)[static_cast<std::size_t>(found - cases.begin())]
                                                      : nullptr;
    });
    if (!rules) {
      ++unjudged;
      std::cout << "disagreement on " << describe(cases[i]) << "\n  ours: " << ours.dump()
                << "\n  node: " << node_record.dump() << "\n";
      continue;
    }
    for (Rule rule : *rules) {
      ++judged[rule];
      if (show_judged) std::cout << "judged (rule " << static_cast<int>(rule) << "): " << describe(cases[i]) << "\n";
    }
  }
  std::cout << cases.size() << " inputs from seed " << seed << "; judged disagreements by verdict:\n";
  for (const Verdict& verdict : verdicts) std::cout << "  " << judged[verdict.rule] << "  " << verdict.text << "\n";
  std::cout << unjudged << " disagreements to judge\n";
  return unjudged == 0 ? 0 : 1;
}
