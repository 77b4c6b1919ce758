// Every case of the web-platform-tests file setters_tests.json: a setter
// applied to a parsed URL, then the getters compared.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "known_failures.h"
#include "url/url.h"
#include "wpt_data.h"

namespace veltrano::url {
namespace {

using testing::ExactBuffer;

// The index counts within the setter's own list, so it is unique only together with the setter's
// name.
struct SetterCase {
  std::string setter;
  std::size_t index;
  nlohmann::json data;

  friend void PrintTo(const SetterCase& c, std::ostream* out) { *out << c.setter << ": " << c.data.dump(); }
};

// The file is an object that maps each setter's name to a list of cases; its "comment" key holds
// no cases and is passed over.
std::vector<SetterCase> load_cases() {
  std::vector<SetterCase> cases;
  const auto all = testing::load_wpt_json("setters_tests.json");
  for (const auto& [setter, list] : all.items()) {
    if (setter == "comment") continue;
    for (std::size_t i = 0; i < list.size(); ++i) cases.push_back({setter, i, list[i]});
  }
  return cases;
}

// An unknown setter name makes at() throw, so a new key in the data fails its tests instead of
// going unnoticed. The result of set_href is dropped because a refusal shows in the getters as an
// unchanged URL.
void apply_setter(Url& url, const std::string& setter, std::string_view value) {
  static const std::map<std::string, std::function<void(Url&, std::string_view)>> setters = {
      {"href", [](Url& u, std::string_view v) { (void)u.set_href(v); }},
      {"protocol", &Url::set_protocol},
      {"username", &Url::set_username},
      {"password", &Url::set_password},
      {"host", &Url::set_host},
      {"hostname", &Url::set_hostname},
      {"port", &Url::set_port},
      {"pathname", &Url::set_pathname},
      {"search", &Url::set_search},
      {"hash", &Url::set_hash},
  };
  setters.at(setter)(url, value);
}

// An unknown name records a failure but does not stop the test; the empty string is there only to
// return something.
std::string getter(const Url& url, const std::string& name) {
  if (name == "href") return url.href();
  if (name == "origin") return url.origin();
  if (name == "protocol") return url.protocol();
  if (name == "username") return url.username();
  if (name == "password") return url.password();
  if (name == "host") return url.host();
  if (name == "hostname") return url.hostname();
  if (name == "port") return url.port();
  if (name == "pathname") return url.pathname();
  if (name == "search") return url.search();
  if (name == "hash") return url.hash();
  ADD_FAILURE() << "unknown getter " << name;
  return {};
}

class SettersTest : public ::testing::TestWithParam<SetterCase> {};

TEST_P(SettersTest, GettersAfterSetting) {
  const auto& [setter, index, data] = GetParam();
  const std::string href = data["href"].get<std::string>();
  const std::string value = data["new_value"].get<std::string>();
  SCOPED_TRACE("set " + setter + " of <" + href + "> to <" + value + ">");

  const ExactBuffer href_buffer(href);
  auto url = parse(href_buffer.view());
  ASSERT_TRUE(url.has_value()) << url.error().message;
  const ExactBuffer value_buffer(value);
  apply_setter(*url, setter, value_buffer.view());

  // Differences are gathered, not asserted at once, because a listed case must be seen to fail
  // before it may be skipped.
  std::string problem;
  for (const auto& [name, want] : data["expected"].items()) {
    const std::string got = getter(*url, name);
    if (got != want.get<std::string>()) problem += name + ": got \"" + got + "\", want \"" + want.get<std::string>() + "\"\n";
  }
  // The record must still read back as itself.
  const auto reparsed = parse(url->href());
  // A failed parse is tested first, since it has no href to compare.
  if (!reparsed || reparsed->href() != url->href()) problem += "href does not parse back to itself\n";

  // Entries for this file need the setter in front of the value, as in "port:8080", because the
  // same value can occur under several setters. Cases that differ only in their starting href
  // share one entry.
  if (const auto* known = testing::find_known_failure("setters_tests.json", setter + ":" + value)) {
    ASSERT_FALSE(problem.empty()) << "listed as a known failure but passes; remove it from the list";
    GTEST_SKIP() << known->reason;
  }
  EXPECT_EQ(problem, "");
}

// Gives names such as "host_3"; GoogleTest requires them to be unique and made of letters, digits
// and underscores.
std::string case_name(const ::testing::TestParamInfo<SetterCase>& info) {
  return info.param.setter + "_" + std::to_string(info.param.index);
}

// The cases are loaded while GoogleTest registers the tests, so an unreadable data file throws
// outside any test body.
INSTANTIATE_TEST_SUITE_P(Wpt, SettersTest, ::testing::ValuesIn(load_cases()), case_name);

}  // namespace
}  // namespace veltrano::url
