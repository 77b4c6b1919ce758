// Every case of the web-platform-tests file urltestdata.json: parsing with
// and without a base, and the getters of the result.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "known_failures.h"
#include "url/url.h"
#include "wpt_data.h"

namespace veltrano::url {
namespace {

using testing::ExactBuffer;

// The index is the place in the whole JSON array, counted from zero, so a test name leads straight
// to its entry.
struct DataCase {
  std::size_t index;
  nlohmann::json data;

  friend void PrintTo(const DataCase& c, std::ostream* out) { *out << c.data.dump(); }
};

// Entries that are not objects are skipped but still counted: in an array of a string and then an
// object, the object gets index 1.
std::vector<DataCase> load_cases() {
  std::vector<DataCase> cases;
  const auto all = testing::load_wpt_json("urltestdata.json");
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].is_object()) cases.push_back({i, all[i]});
  return cases;
}

// Picks the cases that must fail and have a null base. They keep their index, so a case has the
// same number in both suites.
std::vector<DataCase> load_baseless_failures() {
  std::vector<DataCase> cases;
  for (auto& c : load_cases())
    if (c.data.value("failure", false) && c.data["base"].is_null()) cases.push_back(std::move(c));
  return cases;
}

// Parses as the URL constructor does, each text from its own exact buffer.
std::expected<Url, ParseError> construct(std::string_view input, std::optional<std::string_view> base) {
  const ExactBuffer input_buffer(input);
  if (!base) return parse(input_buffer.view());
  const ExactBuffer base_buffer(*base);
  const auto parsed_base = parse(base_buffer.view());
  // A base that fails ends the attempt with the base's error, so a case expecting failure is also
  // met by a bad base.
  if (!parsed_base) return parsed_base;
  return parse(input_buffer.view(), &*parsed_base);
}

// The getters named in `expected`, compared one by one; returns the differences.
std::string differences(const Url& url, const nlohmann::json& expected) {
  // The lookup goes from getter to data, so keys such as "input" and "base" are ignored, and a
  // getter the case does not name is not checked.
  const std::pair<const char*, std::string> actual[] = {
      {"href", url.href()},         {"origin", url.origin()},     {"protocol", url.protocol()},
      {"username", url.username()}, {"password", url.password()}, {"host", url.host()},
      {"hostname", url.hostname()}, {"port", url.port()},         {"pathname", url.pathname()},
      {"search", url.search()},     {"hash", url.hash()},
  };
  std::string out;
  for (const auto& [key, value] : actual) {
    if (!expected.contains(key)) continue;
    const std::string want = expected[key].get<std::string>();
    if (value != want) out += std::string(key) + ": got \"" + value + "\", want \"" + want + "\"\n";
  }
  return out;
}

class UrlTestData : public ::testing::TestWithParam<DataCase> {};
// A separate fixture, because a TEST_P runs for every parameter its fixture is instantiated with,
// and this test wants only the base-less failures.
class BaselessFailure : public ::testing::TestWithParam<DataCase> {};

TEST_P(UrlTestData, ParsesAsExpected) {
  const auto& data = GetParam().data;
  const std::string input = data["input"].get<std::string>();
  std::optional<std::string> base;
  // The data is const here, so the "base" key must exist; a case without a base has to carry an
  // explicit null.
  if (data["base"].is_string()) base = data["base"].get<std::string>();
  SCOPED_TRACE("input <" + input + ">" + (base ? " base <" + *base + ">" : " without base"));

  const auto result = construct(input, base);
  std::string problem;
  // Cases that should parse may leave out "failure", which then reads as false.
  if (data.value("failure", false)) {
    if (result) problem = "parsed as " + result->href() + ", want failure";
  } else if (!result) {
    problem = "failed with \"" + result.error().message + "\"";
  } else {
    problem = differences(*result, data);
  }

  // The lookup ignores the base, so one entry covers every case with this input, and each of them
  // must then fail.
  if (const auto* known = testing::find_known_failure("urltestdata.json", input)) {
    ASSERT_FALSE(problem.empty()) << "listed as a known failure but passes; remove it from the list";
    GTEST_SKIP() << known->reason;
  }
  EXPECT_EQ(problem, "");
}

// A case that fails without a base says, with "relativeTo", whether it
// still fails against a base whose path is opaque ("about:blank") or parses
// against any base ("any-base"). Only base-less failures carry it.
TEST_P(BaselessFailure, RelativeToVariants) {
  const auto& data = GetParam().data;
  const std::string input = data["input"].get<std::string>();
  SCOPED_TRACE("input <" + input + ">");
  const std::string relative_to = data.value("relativeTo", "");
  if (relative_to == "any-base") {
    EXPECT_TRUE(construct(input, "about:blank").has_value());
    EXPECT_TRUE(construct(input, "https://example.com/dir/file").has_value());
    return;
  }
  // Also reached when "relativeTo" is absent; such a case is checked against the opaque base only.
  EXPECT_FALSE(construct(input, "about:blank").has_value());
  if (relative_to == "non-opaque-path-base") {
    // An input such as "https:" takes its host from the base only if the schemes match; against an
    // http base it would fail for lack of a host.
    const std::string base = input.starts_with("https:") ? "https://example.com/" : "http://example.com/";
    EXPECT_TRUE(construct(input, base).has_value()) << "against " << base;
  }
}

std::string case_name(const ::testing::TestParamInfo<DataCase>& info) {
  return "case_" + std::to_string(info.param.index);
}

INSTANTIATE_TEST_SUITE_P(Wpt, UrlTestData, ::testing::ValuesIn(load_cases()), case_name);
// This reads and parses the data file a second time. Both suites can be called Wpt because their
// fixtures differ.
INSTANTIATE_TEST_SUITE_P(Wpt, BaselessFailure, ::testing::ValuesIn(load_baseless_failures()), case_name);

}  // namespace
}  // namespace veltrano::url
