// Fuzzes the translation of JavaScript regular expressions and the engine
// that runs them. An input is
//   FLAGS "\n" PATTERN "\n" SUBJECT
// FLAGS holding "i" asks for the "i" flag; SUBJECT is the rest, line feeds
// included.
//
// Checked: the engine refuses exactly what the translation refuses (or says
// PCRE2 cannot run it); the JIT and the interpreter find the same match and
// the same captures; captures lie inside the subject.
#include <optional>
#include <string_view>

#include "../unit/url/wpt_data.h"
#include "fuzz_target.h"
#include "input_lines.h"
#include "urlpattern/regex.h"
#include "urlpattern/regex_translate.h"
#include "urlpattern/regex_unicode.h"
#include "urlpattern/urlpattern.h"

namespace veltrano::fuzz {
namespace {

bool inside(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

void check_captures(const regex::Regex& expression, const regex::Captures& captures, std::string_view subject) {
  check(captures.size() == expression.group_count() + 1);
  check(captures[0].has_value());
  for (const auto& capture : captures) check(!capture || inside(*capture, subject));
}

// The same groups at the same places of the subject.
bool same_spans(const regex::Captures& a, const regex::Captures& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].has_value() != b[i].has_value()) return false;
    if (a[i] && (a[i]->data() != b[i]->data() || a[i]->size() != b[i]->size())) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> seeds() {
  std::vector<std::string> out = {
      "\n^(?:([^\\/#\\?]+?))$\nsegment",
      "i\n^\\/books(?:\\/(\\d+))?\\/?$\n/BOOKS/12/",
      "\n(?<year>\\d{4})-(?<month>\\d{2})\\k<year>\n2024-052024",
      "\n[\\p{L}--[a-z]]+|[[0-9]&&[^5]]{2,3}?\nAbc\xc3\xa9\xc3\x89 0479",
      "\n(?<=\\$)\\d+(?!\\.)\n$42.5 $7",
      "i\n(?i:a)(?-i:B)[\\q{ab|c}]\\P{Lu}\nAbcd",
      "\n^.$|\\b\\w+\\B\\s\\S\\D\\W\nx\n",
      "\n((a)|b)+\\2\nabaa",
      "\n(a?)*?$|\\u{1F600}\\cJ\\x41\\0\n\xf0\x9f\x98\x80\nA",
      "\n[^]|[\\d\\s\\w]|\\p{RGI_Emoji}\n\xe2\x9d\xa4\xef\xb8\x8f",
  };
  // The expressions URL patterns generate from the conformance cases.
  const auto cases = url::testing::load_wpt_json("urlpatterntestdata.json");
  for (const auto& entry : cases) {
    const auto& first = entry["pattern"].empty() ? nlohmann::json() : entry["pattern"][0];
    if (!first.is_string()) continue;
    const auto pattern = urlpattern::UrlPattern::create(first.get<std::string>(), "https://example.com/");
    if (!pattern) continue;
    for (auto id : urlpattern::kComponentIds) {
      out.push_back("\n" + pattern->component(id).regular_expression() + "\n" + first.get<std::string>());
    }
  }
  return out;
}

std::vector<std::string> dictionary() {
  return {"(", ")", "(?:", "(?=", "(?!", "(?<=", "(?<!", "(?<n>", "\\k<n>", "[", "]", "[^", "--", "&&", "\\q{",
          "\\p{", "\\P{", "Script=Greek}", "L}", "RGI_Emoji}", "\\u{", "\\u", "\\x", "\\c", "\\0", "\\1", "\\b",
          "\\B", "\\d", "\\s", "\\w", "{2,}", "{0,65536}", "*?", "+?", "??", "|", "^", "$", ".", "(?i:", "(?-i:",
          "(?s-m:", "\xf0\x9f\x98\x80", "\xe2\x80\xa8", "\xc4\xb0", "\xff", "\n"};
}

}  // namespace veltrano::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrano;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const regex::Flags flags{.ignore_case = fuzz::take_line(text).find('i') != std::string_view::npos};
  const url::testing::ExactBuffer pattern(fuzz::take_line(text));
  const url::testing::ExactBuffer subject(text);

  const auto translation = regex::translate(pattern.view(), flags.ignore_case);
  const auto jit = regex::Regex::compile(pattern.view(), flags, regex::Regex::Jit::kCompile);
  const auto interpreted = regex::Regex::compile(pattern.view(), flags, regex::Regex::Jit::kSkip);
  fuzz::check(jit.has_value() == interpreted.has_value());
  const std::string prefix =
      "Invalid regular expression: /" + std::string(pattern.view()) + (flags.ignore_case ? "/vi: " : "/v: ");
  if (!translation) {
    fuzz::check(!jit && jit.error().message == prefix + translation.error().message);
    return 0;
  }
  if (!jit) {
    fuzz::check(jit.error().message.starts_with(prefix + "not supported by this engine ("));
    return 0;
  }
  fuzz::check(jit->group_count() == translation->group_count && jit->translated() == translation->pattern);

  regex::Captures by_jit, by_interpreter;
  const bool found = jit->search(subject.view(), by_jit);
  fuzz::check(found == jit->search(subject.view()));
  fuzz::check(found == interpreted->search(subject.view(), by_interpreter));
  if (!found) return 0;
  // Only well-formed UTF-8 can match.
  fuzz::check(regex::to_well_formed(subject.view()) == subject.view());
  fuzz::check_captures(*jit, by_jit, subject.view());
  fuzz::check(fuzz::same_spans(by_jit, by_interpreter));
  return 0;
}
