// Every case of the web-platform-tests file toascii.json, checked the three
// ways the URL API reaches the domain parser: parsing, the host setter and
// the hostname setter.
#include <gtest/gtest.h>

#include <optional>

#include "known_failures.h"
#include "url/url.h"
#include "wpt_data.h"

namespace veltrano::url {
namespace {

using testing::ExactBuffer;

struct AsciiCase {
  std::size_t index;
  std::string input;
  std::optional<std::string> output;  // nullopt: the host fails

  friend void PrintTo(const AsciiCase& c, std::ostream* out) { *out << "<" << c.input << ">"; }
};

std::vector<AsciiCase> load_cases() {
  std::vector<AsciiCase> cases;
  const auto all = testing::load_wpt_json("toascii.json");
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!all[i].is_object()) continue;
    AsciiCase c{i, all[i]["input"].get<std::string>(), std::nullopt};
    if (!all[i]["output"].is_null()) c.output = all[i]["output"].get<std::string>();
    cases.push_back(std::move(c));
  }
  return cases;
}

class ToAscii : public ::testing::TestWithParam<AsciiCase> {};

// Skips a listed case with its reason, after making sure it still fails.
void settle_known_failure(const AsciiCase& c, const std::string& problem) {
  if (const auto* known = testing::find_known_failure("toascii.json", c.input)) {
    ASSERT_FALSE(problem.empty()) << "listed as a known failure but passes; remove it from the list";
    GTEST_SKIP() << known->reason;
  }
  EXPECT_EQ(problem, "");
}

TEST_P(ToAscii, Parsing) {
  const auto& c = GetParam();
  const ExactBuffer input("https://" + c.input + "/x");
  const auto url = parse(input.view());
  std::string problem;
  if (!c.output && url) problem = "parsed as " + url->href() + ", want failure";
  if (c.output && !url) problem = "failed with \"" + url.error().message + "\"";
  if (c.output && url && url->href() != "https://" + *c.output + "/x") problem = "parsed as " + url->href();
  if (c.output && url && (url->hostname() != *c.output || url->pathname() != "/x")) problem += " (components differ)";
  settle_known_failure(c, problem);
}

TEST_P(ToAscii, HostAndHostnameSetters) {
  const auto& c = GetParam();
  std::string problem;
  using Setter = void (Url::*)(std::string_view);
  for (const Setter setter : {&Url::set_host, &Url::set_hostname}) {
    auto url = parse("https://x/x");
    ASSERT_TRUE(url.has_value());
    const ExactBuffer value(c.input);
    ((*url).*setter)(value.view());
    // A refused host leaves the old one.
    if (url->host() != c.output.value_or("x") || url->hostname() != c.output.value_or("x"))
      problem += "host became " + url->host() + "; ";
  }
  settle_known_failure(c, problem);
}

std::string case_name(const ::testing::TestParamInfo<AsciiCase>& info) {
  return "case_" + std::to_string(info.param.index);
}

INSTANTIATE_TEST_SUITE_P(Wpt, ToAscii, ::testing::ValuesIn(load_cases()), case_name);

}  // namespace
}  // namespace veltrano::url
