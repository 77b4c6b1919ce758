// The UTF-8 column of the web-platform-tests file percent-encoding.json: the
// same text in the query and in the fragment of a special URL.
#include <gtest/gtest.h>

#include "url/url.h"
#include "wpt_data.h"

namespace veltrano::url {
namespace {

using testing::ExactBuffer;

TEST(PercentEncodingData, Utf8QueryAndFragment) {
  const auto all = testing::load_wpt_json("percent-encoding.json");
  int checked = 0;
  for (const auto& c : all) {
    if (!c.is_object()) continue;
    const std::string input = c["input"].get<std::string>();
    const std::string output = c["output"]["utf-8"].get<std::string>();
    SCOPED_TRACE("input <" + input + ">");
    const ExactBuffer text("https://doesnotmatter.invalid/?" + input + "#" + input);
    const auto url = parse(text.view());
    ASSERT_TRUE(url.has_value()) << url.error().message;
    EXPECT_EQ(url->search(), "?" + output);
    EXPECT_EQ(url->hash(), "#" + output);
    ++checked;
  }
  // Guards against a reshaped file that would let this pass vacuously.
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace veltrano::url
