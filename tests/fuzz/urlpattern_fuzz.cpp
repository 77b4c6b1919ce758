// Fuzzes the URL pattern constructor and matching. An input is
//   FLAGS "\n" PATTERN "\n" BASE "\n" (INPUT ["\t" INPUT_BASE] "\n")*
// FLAGS holding "i" asks for ignoreCase; PATTERN (and each INPUT) is a
// dictionary when it reads as a JSON object, else a string; an empty BASE
// means none.
//
// Checked: a pattern's normalised component strings build the same pattern
// again; each component's shortcut matcher agrees with its regular
// expression; matching a parsed URL in place agrees with matching its text.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "../unit/url/wpt_data.h"
#include "fuzz_target.h"
#include "input_lines.h"
#include "urlpattern/regex.h"
#include "urlpattern/regex_unicode.h"
#include "urlpattern/urlpattern.h"

namespace veltrano::fuzz {
namespace {

using nlohmann::json;
using urlpattern::ComponentId;

constexpr std::pair<const char*, std::optional<std::string> urlpattern::Init::*> init_members[] = {
    {"protocol", &urlpattern::Init::protocol}, {"username", &urlpattern::Init::username},
    {"password", &urlpattern::Init::password}, {"hostname", &urlpattern::Init::hostname},
    {"port", &urlpattern::Init::port},         {"pathname", &urlpattern::Init::pathname},
    {"search", &urlpattern::Init::search},     {"hash", &urlpattern::Init::hash},
    {"baseURL", &urlpattern::Init::base_url},
};

// A dictionary when `text` is a JSON object (members that are not strings
// are left out), else nothing.
std::optional<urlpattern::Init> read_init(std::string_view text) {
  if (!text.starts_with('{')) return std::nullopt;
  const json object = json::parse(text, nullptr, false);
  if (!object.is_object()) return std::nullopt;
  urlpattern::Init init;
  for (const auto& [name, member] : init_members) {
    if (auto found = object.find(name); found != object.end() && found->is_string()) {
      init.*member = found->get<std::string>();
    }
  }
  return init;
}

json write_init(const urlpattern::Init& init) {
  json object = json::object();
  for (const auto& [name, member] : init_members) {
    if (init.*member) object[name] = *(init.*member);
  }
  return object;
}

// The value each component matches against, as the URL API gives it.
std::array<std::string, 8> component_values(const url::Url& u) {
  auto without_first = [](std::string text) { return text.empty() ? text : text.substr(1); };
  return {std::string(u.scheme()), u.username(), u.password(),
          u.hostname(), u.port(), u.pathname(), without_first(u.search()), without_first(u.hash())};
}

bool case_folded(ComponentId id) {
  return id == ComponentId::kPathname || id == ComponentId::kSearch || id == ComponentId::kHash;
}

void check_components_against_expressions(const urlpattern::UrlPattern& pattern, bool ignore_case,
                                          const std::array<std::string, 8>& values) {
  for (ComponentId id : urlpattern::kComponentIds) {
    const auto& component = pattern.component(id);
    const auto expression = regex::Regex::compile(component.regular_expression(),
                                                  {.ignore_case = ignore_case && case_folded(id)});
    check(expression.has_value());
    const std::string& value = values[static_cast<std::size_t>(id)];
    check(component.test(value) == expression->search(value));
    check(component.exec(value).has_value() == component.test(value));
  }
}

// The default ports of the special schemes.
bool is_default_port(std::string_view protocol, std::string_view port) {
  constexpr std::pair<std::string_view, std::string_view> defaults[] = {
      {"http", "80"}, {"https", "443"}, {"ws", "80"}, {"wss", "443"}, {"ftp", "21"}};
  for (const auto& [scheme, default_port] : defaults) {
    if (protocol == scheme && port == default_port) return true;
  }
  return false;
}

// The pattern strings of `pattern`, given back as a dictionary, make a
// pattern with the same strings. A dictionary's protocol loses one ":" at
// its end, its search one "?" and its hash one "#" at the start, so those
// are added (a hash taken from a base URL can start with a "#" of its own).
// One exception is the standard's own: a port written with trailing text
// ("80 ") escapes the default-port rule, then canonicalises to the default
// port ("80"), which the second pattern drops.
void check_normalised_strings(const urlpattern::UrlPattern& pattern, bool ignore_case) {
  urlpattern::Init init;
  for (ComponentId id : urlpattern::kComponentIds) {
    urlpattern::component_member(init, id) = pattern.pattern_string(id);
  }
  *init.protocol += ":";
  init.search = "?" + *init.search;
  init.hash = "#" + *init.hash;
  const auto again = urlpattern::UrlPattern::create(init, std::nullopt, {.ignore_case = ignore_case});
  check(again.has_value());
  for (ComponentId id : urlpattern::kComponentIds) {
    std::string expected = pattern.pattern_string(id);
    if (id == ComponentId::kPort && is_default_port(pattern.pattern_string(ComponentId::kProtocol), expected)) {
      expected.clear();
    }
    check(again->pattern_string(id) == expected);
  }
}

void match(const urlpattern::UrlPattern& pattern, bool ignore_case, std::string_view line) {
  if (auto init = read_init(line)) {
    const auto result = pattern.exec(*init);
    check(result.has_value());
    check(*pattern.test(*init) == result->has_value());
    return;
  }
  const std::size_t tab = line.find('\t');
  const url::testing::ExactBuffer input(line.substr(0, tab));
  std::optional<url::testing::ExactBuffer> base;
  if (tab != line.npos) base.emplace(line.substr(tab + 1));
  const auto base_view = base ? std::optional<std::string_view>(base->view()) : std::nullopt;

  const auto result = pattern.exec(input.view(), base_view);
  check(result.has_value());
  // Where the text is a URL in well-formed UTF-8, matching its record in
  // place must agree.
  std::optional<url::Url> base_url;
  if (base_view) {
    auto parsed = url::parse(*base_view);
    if (!parsed) return;
    base_url = std::move(*parsed);
  }
  const auto parsed = url::parse(input.view(), base_url ? &*base_url : nullptr);
  if (!parsed) return;
  if (regex::to_well_formed(line) == line) check(pattern.test(*parsed) == result->has_value());
  check_components_against_expressions(pattern, ignore_case, component_values(*parsed));
}

}  // namespace

std::vector<std::string> seeds() {
  std::vector<std::string> out = {
      "\nhttps://*.veltrano.com/app/:page\n\nhttps://www.veltrano.com/app/home\nhttps://veltrano.com/app/x\n",
      "i\n/books/:id(\\d+)?\nhttps://example.com\n/BOOKS/12\thttps://example.com\n",
      "\n{\"pathname\":\"/a/*\",\"hostname\":\"{:sub.}?example.com\"}\n\n{\"pathname\":\"/a/b\",\"hostname\":"
      "\"example.com\"}\n",
      "\nhttp{s}?://[\\:\\:1]:8080/(foo|bar)+/:rest*#:h\n\nhttp://[::1]:8080/foo/bar/x#y\n",
      "\ndata\\:*\n\ndata:text/plain,hi\n",
      "\n{\"protocol\":\"(.*)\",\"search\":\"q=:v\",\"baseURL\":\"https://a.example/p?z\"}\n\nhttps://a.example/p?q=1\n",
  };
  const auto cases = url::testing::load_wpt_json("urlpatterntestdata.json");
  for (const auto& entry : cases) {
    const json& args = entry["pattern"];
    std::string flags, pattern, base;
    for (const auto& arg : args) {
      if (arg.is_object() && arg.contains("ignoreCase")) {
        flags = arg["ignoreCase"].get<bool>() ? "i" : "";
      } else if (&arg == &args.front()) {
        pattern = arg.is_string() ? arg.get<std::string>() : write_init(*read_init(arg.dump())).dump();
      } else if (arg.is_string()) {
        base = arg.get<std::string>();
      }
    }
    std::string seed = flags + "\n" + pattern + "\n" + base + "\n";
    const json& inputs = entry.value("inputs", json::array());
    if (!inputs.empty()) {
      seed += inputs[0].is_string() ? inputs[0].get<std::string>() : write_init(*read_init(inputs[0].dump())).dump();
      if (inputs.size() > 1 && inputs[1].is_string()) seed += "\t" + inputs[1].get<std::string>();
      seed += "\n";
    }
    out.push_back(std::move(seed));
  }
  return out;
}

std::vector<std::string> dictionary() {
  return {":", ":name", "*", "(", ")", "{", "}", "?", "+", "\\", "(.*)", "([^/]+)", "(?:", "(?=", "(?<=", "\\d",
          "\\p{L}", "[a-z]", "[[a]--[b]]", "|", "/", ".", "https:", "http://", "[::1]", "#", "\t", "\"protocol\":",
          "\"hostname\":", "\"pathname\":", "\"search\":", "\"hash\":", "\"port\":", "\"baseURL\":", "\xc3\xa9",
          "\xff"};
}

}  // namespace veltrano::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrano;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool ignore_case = fuzz::take_line(text).find('i') != std::string_view::npos;
  const url::testing::ExactBuffer pattern_text(fuzz::take_line(text));
  const url::testing::ExactBuffer base_text(fuzz::take_line(text));
  const auto base = base_text.view().empty() ? std::nullopt : std::optional<std::string_view>(base_text.view());

  const urlpattern::PatternOptions options{.ignore_case = ignore_case};
  const auto init = fuzz::read_init(pattern_text.view());
  const auto pattern = init ? urlpattern::UrlPattern::create(*init, base, options)
                            : urlpattern::UrlPattern::create(pattern_text.view(), base, options);
  if (!pattern) {
    fuzz::check(!pattern.error().message.empty());
    return 0;
  }
  fuzz::check_normalised_strings(*pattern, ignore_case);
  while (!text.empty()) fuzz::match(*pattern, ignore_case, fuzz::take_line(text));
  return 0;
}
