// Every case of the web-platform-tests URL pattern data, checked the way the
// WPT harness checks it: constructor errors, the compiled pattern strings,
// test() and exec() with their inputs and groups.
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "url/url.h"
#include "urlpattern/urlpattern.h"

namespace veltrano::urlpattern {
namespace {

using nlohmann::json;

// Cases this implementation does not pass, each with the reason. A listed
// case that starts passing fails the test, so the list stays honest.
const std::map<std::string, std::string> kKnownFailures = {};

// Each string handed to the library sits in a heap block of exactly its
// size, so AddressSanitizer reports any read past its end.
class ExactBuffer {
 public:
  // The copy has no terminating NUL, so a callee that scans for one reads past the block. Empty
  // text gives a zero-length block and a view of size 0.
  explicit ExactBuffer(const std::string& text)
      : data_(std::make_unique<char[]>(text.size())), size_(text.size()) {
    std::copy(text.begin(), text.end(), data_.get());
  }
  // The view points into this object's block, so the buffer must stay in scope until the library
  // call using the view has returned.
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_;
};

// The data holds lone UTF-16 surrogates ("\ud83d"), which no UTF-8 string
// can carry. JavaScript hands them to the API as USVStrings, that is as
// U+FFFD, so the same replacement is made before the JSON is parsed.
std::string replace_lone_surrogate_escapes(const std::string& text) {
  const auto surrogate_at = [&](std::size_t pos, char low, char high) {
    if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') return false;
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos + 2])));
    const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos + 3])));
    return c == 'd' && d >= low && d <= high;
  };
  std::string result;
  result.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] == '\\' && pos + 1 < text.size() && text[pos + 1] == '\\') {
      result.append(text, pos, 2);
      pos += 2;
      continue;
    }
    if (surrogate_at(pos, '8', 'b')) {
      if (surrogate_at(pos + 6, 'c', 'f')) {
        result.append(text, pos, 12);
        pos += 12;
      } else {
        result += "\\ufffd";
        pos += 6;
      }
      continue;
    }
    // A low surrogate seen here has no partner, because the branch above consumes both halves of a
    // pair.
    if (surrogate_at(pos, 'c', 'f')) {
      result += "\\ufffd";
      pos += 6;
      continue;
    }
    result += text[pos++];
  }
  return result;
}

// The surrogate replacement has to run on the raw text, since the parser rejects lone surrogate
// escapes. If the file cannot be opened the text is empty, and json::parse throws on that.
json load_test_data() {
  std::ifstream file(VELTRANO_CONFORMANCE_DIR "/urlpatterntestdata.json");
  std::stringstream content;
  content << file.rdbuf();
  return json::parse(replace_lone_surrogate_escapes(content.str()));
}

// The entry is held by value because the parsed document in load_cases() is gone once the cases
// are returned. The index is the position in the data file and becomes part of the test name.
struct Case {
  std::size_t index;
  json entry;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case as JSON when it
// reports the parameter.
void PrintTo(const Case& c, std::ostream* out) { *out << c.entry.dump(); }

std::vector<Case> load_cases() {
  std::vector<Case> cases;
  const json data = load_test_data();
  for (std::size_t i = 0; i < data.size(); ++i) cases.push_back({i, data[i]});
  return cases;
}

// An absent key leaves its member unset, which is not the same as a key holding "". A value that
// is not a string makes get() throw.
Init to_init(const json& object) {
  Init init;
  const auto take = [&](const char* key, std::optional<std::string>& member) {
    if (object.contains(key)) member = object[key].get<std::string>();
  };
  take("protocol", init.protocol);
  take("username", init.username);
  take("password", init.password);
  take("hostname", init.hostname);
  take("port", init.port);
  take("pathname", init.pathname);
  take("search", init.search);
  take("hash", init.hash);
  take("baseURL", init.base_url);
  return init;
}

// new URLPattern(...args), with the argument conversions of its bindings.
std::expected<UrlPattern, TypeError> construct(const json& args) {
  if (args.empty()) return UrlPattern::create(Init{});
  // Declared at function level so that its storage outlives `base_view` until create() returns.
  std::optional<ExactBuffer> base;
  PatternOptions options;
  if (args.size() >= 2 && args[1].is_string()) base.emplace(args[1].get<std::string>());
  // With two arguments the type of the second decides its role: a string is the base URL, an
  // object is the options dictionary.
  const json* options_arg = args.size() == 2 && args[1].is_object() ? &args[1] : nullptr;
  if (args.size() == 3) {
    // (input, baseURL, options): the bindings refuse an options argument
    // that is not a dictionary.
    if (!args[1].is_string() || !args[2].is_object()) return std::unexpected(TypeError{"bad arguments"});
    options_arg = &args[2];
  }
  if (options_arg != nullptr) options.ignore_case = options_arg->value("ignoreCase", false);
  const std::optional<std::string_view> base_view =
      base ? std::optional<std::string_view>(base->view()) : std::nullopt;

  if (args[0].is_string()) {
    const ExactBuffer pattern(args[0].get<std::string>());
    return UrlPattern::create(pattern.view(), base_view, options);
  }
  // A base URL given beside a dictionary is passed on rather than dropped, because create() itself
  // has to refuse that combination.
  return UrlPattern::create(to_init(args[0]), base_view, options);
}

// pattern.exec(...args) or pattern.test(...args): `call` receives the URL
// string or the dictionary, and the base URL.
template <typename Call>
auto call_with_inputs(const json& args, Call call) {
  // The return type is deduced, so `call` must return the same type for a dictionary as for a
  // string view. No arguments at all count as an empty dictionary.
  if (args.empty()) return call(Init{}, std::nullopt);
  std::optional<ExactBuffer> base;
  if (args.size() >= 2) base.emplace(args[1].get<std::string>());
  const std::optional<std::string_view> base_view =
      base ? std::optional<std::string_view>(base->view()) : std::nullopt;
  if (args[0].is_string()) {
    const ExactBuffer url(args[0].get<std::string>());
    return call(url.view(), base_view);
  }
  return call(to_init(args[0]), base_view);
}

bool exactly_empty(const json& entry, std::string_view component) {
  if (!entry.contains("exactly_empty_components")) return false;
  for (const auto& name : entry["exactly_empty_components"]) {
    if (name == component) return true;
  }
  return false;
}

// The pattern string a component should compile to when the case does not
// say: the explicit pattern, "*" after an earlier explicit component, the
// base URL's value, or "*".
std::string derived_pattern(const json& entry, ComponentId id) {
  const std::string_view name = component_name(id);
  const json& args = entry["pattern"];
  // This test comes first because it overrides the derivation below: a component listed as exactly
  // empty compiles to "" even where "*" or a base value would otherwise be expected.
  if (exactly_empty(entry, name)) return "";
  const bool dictionary = !args.empty() && args[0].is_object();
  // A member that is present but empty does not return here; it goes on to the wildcard and base
  // URL rules.
  if (dictionary && args[0].contains(name) && !args[0][std::string(name)].get<std::string>().empty()) {
    return args[0][std::string(name)].get<std::string>();
  }
  static const std::map<ComponentId, std::vector<const char*>> kEarlier = {
      {ComponentId::kProtocol, {}},
      {ComponentId::kUsername, {}},
      {ComponentId::kPassword, {}},
      {ComponentId::kHostname, {"protocol"}},
      {ComponentId::kPort, {"protocol", "hostname"}},
      {ComponentId::kPathname, {"protocol", "hostname", "port"}},
      {ComponentId::kSearch, {"protocol", "hostname", "port", "pathname"}},
      {ComponentId::kHash, {"protocol", "hostname", "port", "pathname", "search"}},
  };
  if (dictionary) {
    for (const char* earlier : kEarlier.at(id)) {
      if (args[0].contains(earlier)) return "*";
    }
  }
  std::optional<std::string> base_text;
  if (dictionary && args[0].contains("baseURL")) base_text = args[0]["baseURL"].get<std::string>();
  // A string second argument replaces the baseURL member read just above, and it also covers
  // patterns given as strings.
  if (args.size() > 1 && args[1].is_string()) base_text = args[1].get<std::string>();
  if (base_text && id != ComponentId::kUsername && id != ComponentId::kPassword) {
    // A base that does not parse leaves the expectation at "*".
    const auto base = url::parse(*base_text);
    if (base) {
      switch (id) {
        case ComponentId::kProtocol: return std::string(base->scheme());
        case ComponentId::kHostname: return base->hostname();
        case ComponentId::kPort: return base->port();
        case ComponentId::kPathname: return base->pathname();
        // A base without a query or a fragment yields "", not "*".
        case ComponentId::kSearch: return std::string(base->query_view().value_or(""));
        case ComponentId::kHash: return std::string(base->fragment_view().value_or(""));
        default: break;
      }
    }
  }
  return "*";
}

// An unset group becomes JSON null, which keeps it apart from a group that matched the empty
// string.
json to_json(const ComponentResult& result) {
  json groups = json::object();
  for (const auto& [name, value] : result.groups) groups[name] = value ? json(*value) : json(nullptr);
  return {{"input", result.input}, {"groups", groups}};
}

json to_json(const Input& input) {
  if (const auto* text = std::get_if<std::string>(&input)) return *text;
  const Init& init = std::get<Init>(input);
  json object = json::object();
  for (ComponentId id : kComponentIds) {
    if (const auto& value = component_member(init, id)) object[std::string(component_name(id))] = *value;
  }
  return object;
}

// Compares an input the way the harness does: strings whole, dictionaries
// component by component.
bool same_input(const json& actual, const json& expected) {
  // If only one side is a string the comparison is false, so a dictionary never passes for a
  // string.
  if (actual.is_string() || expected.is_string()) return actual == expected;
  for (ComponentId id : kComponentIds) {
    const std::string name(component_name(id));
    // A missing component reads as null on both sides: absent equals absent but differs from "".
    // Keys that are not component names are not compared.
    if (actual.value(name, json()) != expected.value(name, json())) return false;
  }
  return true;
}

// Collects problems as text instead of asserting, so the caller can first decide whether the case
// is a known failure. It stops early once later checks would have nothing to work on, as when the
// constructor fails.
std::vector<std::string> check_case(const json& entry) {
  std::vector<std::string> problems;
  const auto pattern = construct(entry["pattern"]);
  // An absent key reads as null, which is not equal to "error", so such a case is expected to
  // construct.
  if (entry.value("expected_obj", json()) == "error") {
    if (pattern) problems.push_back("the constructor succeeded; it should fail");
    return problems;
  }
  if (!pattern) {
    problems.push_back("the constructor failed: " + pattern.error().message);
    return problems;
  }

  const json expected_obj = entry.value("expected_obj", json::object());
  for (ComponentId id : kComponentIds) {
    const std::string name(component_name(id));
    const std::string expected =
        expected_obj.contains(name) ? expected_obj[name].get<std::string>() : derived_pattern(entry, id);
    if (pattern->pattern_string(id) != expected) {
      problems.push_back("pattern " + name + " is \"" + pattern->pattern_string(id) + "\", expected \"" +
                         expected + "\"");
    }
  }

  // Without this key the case covers construction only, and "inputs" is not read.
  if (!entry.contains("expected_match")) return problems;
  const json& inputs = entry["inputs"];
  const json& expected_match = entry["expected_match"];
  const auto tested = call_with_inputs(inputs, [&](const auto& input, auto base) { return pattern->test(input, base); });
  const auto executed = call_with_inputs(inputs, [&](const auto& input, auto base) { return pattern->exec(input, base); });
  if (expected_match == "error") {
    if (tested) problems.push_back("test() succeeded; it should fail");
    if (executed) problems.push_back("exec() succeeded; it should fail");
    return problems;
  }
  if (!tested || !executed) {
    // One of the two failed. If test() succeeded the error must be exec()'s, otherwise test()'s
    // own is reported.
    problems.push_back("test() or exec() failed: " + (tested ? executed.error() : tested.error()).message);
    return problems;
  }
  // A null expected_match means no match, so test() must return true exactly when the value is not
  // null.
  if (*tested != !expected_match.is_null()) {
    problems.push_back(std::string("test() returned ") + (*tested ? "true" : "false"));
  }
  if (expected_match.is_null()) {
    if (executed->has_value()) problems.push_back("exec() matched; it should not");
    return problems;
  }
  if (!executed->has_value()) {
    problems.push_back("exec() did not match");
    return problems;
  }

  const MatchResult& result = **executed;
  // When the case names no expected inputs, exec() must echo the ones it was given. Called without
  // arguments it must report one empty dictionary, the counterpart of the Init{} that
  // call_with_inputs() passes.
  const json expected_inputs = expected_match.value("inputs", inputs.empty() ? json::array({json::object()}) : inputs);
  if (result.inputs.size() != expected_inputs.size()) {
    problems.push_back("exec() returned " + std::to_string(result.inputs.size()) + " inputs");
  } else {
    for (std::size_t i = 0; i < result.inputs.size(); ++i) {
      if (!same_input(to_json(result.inputs[i]), expected_inputs[i])) {
        problems.push_back("exec() input " + std::to_string(i) + " is " + to_json(result.inputs[i]).dump());
      }
    }
  }
  for (ComponentId id : kComponentIds) {
    const std::string name(component_name(id));
    json expected = expected_match.value(name, json());
    // A component left out of expected_match stands for an empty input matched by a wildcard, so
    // group "0" is "". A component listed as exactly empty has no wildcard and therefore no
    // groups.
    if (expected.is_null()) {
      expected = {{"input", ""}, {"groups", json::object()}};
      if (!exactly_empty(entry, name)) expected["groups"]["0"] = "";
    }
    const json actual = to_json(result.component(id));
    if (actual != expected) {
      problems.push_back("exec() " + name + " is " + actual.dump() + ", expected " + expected.dump());
    }
  }
  return problems;
}

// This text is also the key into kKnownFailures, so an entry there must equal the dumped pattern,
// a space and the dumped inputs. Cases with the same pattern and inputs share one key.
std::string describe(const json& entry) {
  return entry["pattern"].dump() + " " + entry.value("inputs", json::array()).dump();
}

class UrlPatternConformance : public ::testing::TestWithParam<Case> {};

TEST_P(UrlPatternConformance, MatchesExpectations) {
  const json& entry = GetParam().entry;
  const std::string description = describe(entry);
  SCOPED_TRACE(description);
  const std::vector<std::string> problems = check_case(entry);

  // A listed case never reports its problems as failures: it is skipped while it has some, and
  // fails once it has none.
  const auto known = kKnownFailures.find(description);
  if (known != kKnownFailures.end()) {
    if (problems.empty()) {
      ADD_FAILURE() << "listed as a known failure but passes now; remove it from the list";
    } else {
      GTEST_SKIP() << "known failure: " << known->second;
    }
    return;
  }
  for (const auto& problem : problems) ADD_FAILURE() << problem;
}

INSTANTIATE_TEST_SUITE_P(WebPlatformTests, UrlPatternConformance, ::testing::ValuesIn(load_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and needs them unique, which rules out the pattern text. The
                           // index meets both demands.
                           return "case_" + std::to_string(info.param.index);
                         });

// The number is that of the top-level array elements, so it has to change together with the data
// file.
TEST(UrlPatternConformanceData, IsComplete) {
  // Guards against a truncated or unreadable data file passing silently.
  EXPECT_EQ(load_test_data().size(), 369u);
}

}  // namespace
}  // namespace veltrano::urlpattern
