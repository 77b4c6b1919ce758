#include "bridge/result_script.h"

#include <gtest/gtest.h>

#include "fuzz/script_string_reader.h"

namespace veltrano::bridge {
namespace {

constexpr std::string_view prefix = "window.__SHELL_INTERNALS__.runCallback(";

std::string parse_form(std::uint32_t id, std::string_view escaped) {
  return std::string(prefix) + std::to_string(id) + ", JSON.parse('" + std::string(escaped) + "'))";
}

TEST(ResultScript, WritesSmallResultsAsLiterals) {
  EXPECT_EQ(result_script(7, R"({"a":1})"), std::string(prefix) + R"(7, {"a":1}))");
  EXPECT_EQ(result_script(4294967295u, "null"), std::string(prefix) + "4294967295, null)");
  EXPECT_EQ(result_script(0, ""), std::string(prefix) + "0, )");
}

TEST(ResultScript, TakesTheParseFormAboveTenKilobytesForObjectsAndArrays) {
  auto object_of_size = [](std::size_t n) { return "{\"k\":\"" + std::string(n - 8, 'x') + "\"}"; };
  ASSERT_EQ(object_of_size(10240).size(), 10240u);

  EXPECT_EQ(result_script(1, object_of_size(10240)), std::string(prefix) + "1, " + object_of_size(10240) + ")");
  EXPECT_EQ(result_script(1, object_of_size(10241)), parse_form(1, object_of_size(10241)));

  const std::string array = "[" + std::string(10240, '1') + "]";
  EXPECT_EQ(result_script(2, array), parse_form(2, array));

  // A long string or number is no object: it stays a literal.
  const std::string text = "\"" + std::string(20000, 'y') + "\"";
  EXPECT_EQ(result_script(3, text), std::string(prefix) + "3, " + text + ")");
}

TEST(ResultScript, EscapesWhatASingleQuotedStringCannotHoldAndNothingElse) {
  const std::pair<std::string, std::string> cases[] = {
      {R"(a\b)", R"(a\\b)"},
      {"it's", R"(it\'s)"},
      {"\\'", R"(\\\')"},
      {"line\nbreak\r", R"(line\nbreak\r)"},
      {"sep\xe2\x80\xa8par\xe2\x80\xa9", R"(sep\u2028par\u2029)"},
      {"euro \xe2\x82\xac and \xe2\x80\xa7", "euro \xe2\x82\xac and \xe2\x80\xa7"},
      {"ends in \xe2\x80", "ends in \xe2\x80"},
      {"ends in \xe2", "ends in \xe2"},
      {"\"quoted\" \t tab", "\"quoted\" \t tab"},
  };
  for (const auto& [raw, escaped] : cases) {
    std::string out;
    append_single_quoted_body(out, raw);
    EXPECT_EQ(out, escaped) << raw;
  }
}

TEST(ResultScript, TheParseFormReadsBackAsTheOriginalText) {
  // Every character the escaping cares about, inside strings and between
  // tokens, in a text long enough to take the parse form.
  std::string text = "[\n";
  for (int i = 0; i < 400; ++i) {
    text += R"(  "it's \"q\" \\ \u2028 )" "\xe2\x80\xa8\xe2\x80\xa9\xe2\x82\xac" R"(",)" "\r\n";
  }
  text += "0]";
  const std::string script = result_script(5, text);
  const std::string head = std::string(prefix) + "5, JSON.parse('";
  ASSERT_TRUE(script.starts_with(head));
  ASSERT_TRUE(script.ends_with("'))"));
  auto body = std::string_view(script).substr(head.size(), script.size() - head.size() - 3);
  EXPECT_EQ(fuzz::read_single_quoted(body), text);
}

TEST(ResultScript, FallsBackToTheLiteralWhenTheEscapedTextIsTooLong) {
  const ResultScriptLimits limits{.literal_max_bytes = 4, .parse_string_max = 7};
  // 5 bytes, 7 once escaped: still fits.
  EXPECT_EQ(result_script(1, R"(['a'])", limits), parse_form(1, R"([\'a\'])"));
  // 6 bytes, 8 once escaped: too long.
  EXPECT_EQ(result_script(1, R"(['ab'])", limits), std::string(prefix) + R"(1, ['ab']))");
}

}  // namespace
}  // namespace veltrano::bridge
