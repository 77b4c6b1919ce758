// The typed JSON reader: parsing with a nesting limit, how values are named
// in messages, and records read from objects and positional arrays.
#include "support/json_decode.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace veltrano::json_decode {
namespace {

// Follows a JSON value through the reader's layers. parse turns text into a Json, repairing
// ill-formed strings and limiting the nesting; small decoders such as i32_value then turn one Json
// into a typed value. decode_record, decode_tagged and command_argument are built on such decoders
// and mostly pass their messages on. Failures come back as text in error(), and the tables compare
// that text in full, so a change of wording in the reader shows up here.
Json nested_arrays(std::size_t depth) {
  Json value = Json::array();
  // Starts at 1 because the innermost empty array is already one level: depth 3 wraps twice and
  // gives [[[]]]. Moving the value into its wrapper avoids copying the whole nest on every turn.
  for (std::size_t i = 1; i < depth; ++i) {
    Json outer = Json::array();
    outer.push_back(std::move(value));
    value = std::move(outer);
  }
  return value;
}

TEST(JsonParse, ReadsDocumentsAndKeepsNumberKindsApart) {
  const auto parsed = parse(R"({"a": [1, -2, 3.5, "x", true, null], "b": {}})");
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  // is_number_integer() also holds for unsigned values, so this is the narrower check: 1 is stored
  // as unsigned, -2 as signed and 3.5 as floating point.
  EXPECT_TRUE((*parsed)["a"][0].is_number_unsigned());
  EXPECT_TRUE((*parsed)["a"][1].is_number_integer());
  EXPECT_TRUE((*parsed)["a"][2].is_number_float());
  EXPECT_EQ((*parsed)["a"][3], "x");
  EXPECT_TRUE((*parsed)["b"].is_object());
}

TEST(JsonParse, ReportsWhereTheTextIsWrong) {
  const auto parsed = parse("[1,\n]");
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error(),
            "parse error at line 2, column 1: syntax error while parsing value - unexpected ']'; "
            "expected '[', '{', or a literal");
  // The whole text must be one document; a second value after the first is an error, not ignored.
  EXPECT_FALSE(parse("[1] [2]").has_value());
  EXPECT_FALSE(parse("[\xff]").has_value());  // not UTF-8, and outside any string
}

TEST(JsonParse, IllFormedTextInStringsReadsAsReplacementCharacters) {
  struct Case {
    std::string text;  // one JSON string
    std::string value;
  };
  const Case cases[] = {
      // Lone surrogates, as JSON.stringify writes them.
      {R"("\ud800")", "\uFFFD"},
      {R"("a\uDC00b")", "a\uFFFDb"},
      {R"("\udc00\ud800")", "\uFFFD\uFFFD"},
      {R"("\ud800\u0041")", "\uFFFDA"},
      {R"("\ud800\ud800\udc00")", "\uFFFD\U00010000"},  // a lone high one, then a pair
      {R"("x\ud800")", "x\uFFFD"},                          // at the very end
      // Pairs and everything else stay as they are.
      {R"("\ud83d\ude00")", "\U0001F600"},
      {R"("\\ud800")", "\\ud800"},  // an escaped backslash, then text
      {R"("\"\ud800\"")", "\"\uFFFD\""},
      {R"("\ufffd \u00e9")", "\uFFFD \u00E9"},
      // Bytes that are not UTF-8: one U+FFFD for each ill-formed sequence.
      {"\"\xff\"", "\uFFFD"},
      {"\"a\xe2\x82\"", "a\uFFFD"},
      {"\"\xed\xa0\x80\"", "\uFFFD\uFFFD\uFFFD"},
      {"\"\xf0\x9f\x98\x80\"", "\U0001F600"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, Json(c.value)) << c.text;
  }

  // Keys too, and anywhere in a document.
  const auto document = parse(R"({"\ud800": ["\udfff", {"k": "\ud801x"}]})");
  ASSERT_TRUE(document.has_value()) << document.error();
  EXPECT_EQ(*document, Json::parse(R"({"\ufffd": ["\ufffd", {"k": "\ufffdx"}]})"));

  // The repair moves nothing: errors further on are reported where the
  // page's own text has them.
  EXPECT_EQ(parse(R"(["\ud800", ])").error(), parse(R"(["\u0041", ])").error());
  EXPECT_FALSE(parse(R"("\ud8")").has_value()) << "a broken escape is still an error";
}

// The message quotes the bytes last read; a page that sends bytes that are
// not UTF-8, or control characters, still gets plain text.
TEST(JsonParse, QuotesBadBytesReadably) {
  struct Case {
    std::string text;
    std::string message;
  };
  // A byte that is not UTF-8 is quoted as U+FFFD (EF BF BD), a control character as <U+....>.
  // Columns count bytes: in the last row the bracket, the quote and the two bytes of U+0085 fill
  // columns 1 to 4, so the missing quote is reported at column 5.
  const Case cases[] = {
      {"\xe2", "parse error at line 1, column 1: syntax error while parsing value - invalid literal; "
               "last read: '\xEF\xBF\xBD'"},
      {"[\xff]", "parse error at line 1, column 2: syntax error while parsing value - invalid literal; "
                 "last read: '[\xEF\xBF\xBD'"},
      {"[1,\x7f]", "parse error at line 1, column 4: syntax error while parsing value - invalid literal; "
                   "last read: '1,<U+007F>'"},
      {"[\"\xc2\x85", "parse error at line 1, column 5: syntax error while parsing value - invalid string: "
                       "missing closing quote; last read: '\"<U+0085>'"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse(c.text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), c.message);
  }
}

TEST(JsonParse, RefusesNestingBeyondTheLimitWithoutRecursing) {
  // The limit is inclusive: exactly max_nesting levels are accepted, one more is refused.
  EXPECT_TRUE(parse(std::string(max_nesting, '[') + std::string(max_nesting, ']')).has_value());
  const std::string one_too_deep = std::string(max_nesting + 1, '[') + std::string(max_nesting + 1, ']');
  EXPECT_EQ(parse(one_too_deep).error(), "recursion limit exceeded");
  const std::size_t hostile = 100000;
  EXPECT_EQ(parse(std::string(hostile, '[') + std::string(hostile, ']')).error(), "recursion limit exceeded");
  // Nothing is closed here, yet the answer is the limit and not a syntax error, so the depth is
  // checked on the way in, before the end of the text is reached.
  EXPECT_EQ(parse(std::string(hostile, '[')).error(), "recursion limit exceeded");
  std::string objects;
  // Objects count towards the limit just as arrays do.
  for (std::size_t i = 0; i < hostile; ++i) objects += "{\"a\":";
  EXPECT_EQ(parse(objects).error(), "recursion limit exceeded");
}

TEST(JsonDecode, AnyValueRefusesAValueBuiltDeeperThanTheLimit) {
  // The same inclusive limit as in parse, applied to a value that never was text.
  EXPECT_TRUE(any_value(nested_arrays(max_nesting)).has_value());
  EXPECT_EQ(any_value(nested_arrays(max_nesting + 1)).error(), "recursion limit exceeded");
  // Built in memory, not parsed: checking it and freeing it must not recurse.
  EXPECT_EQ(any_value(nested_arrays(100000)).error(), "recursion limit exceeded");
}

TEST(JsonDecode, DescribesValuesTheWayMessagesNameThem) {
  struct Case {
    Json value;
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, "null"},
      {true, "boolean `true`"},
      {false, "boolean `false`"},
      {5, "integer `5`"},
      {-2147483649LL, "integer `-2147483649`"},
      {std::numeric_limits<std::uint64_t>::max(), "integer `18446744073709551615`"},
      {1.5, "floating point `1.5`"},
      {100.0, "floating point `100.0`"},
      {-0.25, "floating point `-0.25`"},
      {0.001, "floating point `0.001`"},
      {1e20, "floating point `1e20`"},
      {1.5e-7, "floating point `1.5e-7`"},
      {1234567890123456.0, "floating point `1234567890123456.0`"},
      {0.1 + 0.2, "floating point `0.30000000000000004`"},
      {-0.0, "floating point `-0.0`"},
      {"abc", "string \"abc\""},
      {"", "string \"\""},
      {"say \"hi\"\\ok", "string \"say \\\"hi\\\"\\\\ok\""},
      {"a\nb\tc\r\x01", "string \"a\\nb\\tc\\r\\u{1}\""},
      {std::string("nul\0", 4), "string \"nul\\0\""},
      {"caf\u00e9 \u65e5\u672c", "string \"caf\u00e9 \u65e5\u672c\""},
      {"e\u0301 \u00a0\u200b\u2028", "string \"e\\u{301} \\u{a0}\\u{200b}\\u{2028}\""},
      {"it's", "string \"it's\""},
      {Json::array({1}), "sequence"},
      {Json::object(), "map"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.value), c.expected) << c.value.dump();
}

TEST(JsonDecode, PrimitiveDecodersNameWhatTheyExpected) {
  EXPECT_EQ(string_value(5).error(), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(boolean_value(nullptr).error(), "invalid type: null, expected a boolean");
  EXPECT_EQ(boolean_value("true").error(), "invalid type: string \"true\", expected a boolean");
  // An integer outside the range is an "invalid value"; a value of another kind is an "invalid
  // type". 2147483648 is one above the i32 maximum and gets the first message, while 1.0 gets the
  // second although it is a whole number.
  EXPECT_EQ(i32_value(2147483648U).error(), "invalid value: integer `2147483648`, expected i32");
  EXPECT_EQ(i32_value(-2147483649LL).error(), "invalid value: integer `-2147483649`, expected i32");
  EXPECT_EQ(i32_value(1.5).error(), "invalid type: floating point `1.5`, expected i32");
  EXPECT_EQ(i32_value(1.0).error(), "invalid type: floating point `1.0`, expected i32");
  EXPECT_EQ(*i32_value(-2147483648LL), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(*i32_value(2147483647), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(u8_value(256).error(), "invalid value: integer `256`, expected u8");
  EXPECT_EQ(u8_value(-1).error(), "invalid value: integer `-1`, expected u8");
  EXPECT_EQ(*u8_value(255), 255);
  EXPECT_EQ(map_of_any(Json::array()).error(), "invalid type: sequence, expected a map");
  // sequence_of takes an element decoder and returns a decoder for the whole array. It refuses
  // anything but an array itself; an element's failure comes through in the element decoder's
  // words, without its position.
  EXPECT_EQ(sequence_of(string_value)(Json::object()).error(), "invalid type: map, expected a sequence");
  EXPECT_EQ(sequence_of(string_value)(Json::array({"a", 2})).error(), "invalid type: integer `2`, expected a string");
}

TEST(JsonDecode, UnknownVariantListsTheFormsInTheReadersWords) {
  const std::string_view three[] = {"at", "interval", "every"};
  EXPECT_EQ(unknown_variant("often", three), "unknown variant `often`, expected one of `at`, `interval`, `every`");
  // The span narrows the list to its first two names. The wording follows the length: two names
  // are joined by "or", three are introduced by "one of", a single name stands alone, and an empty
  // list has a sentence of its own.
  EXPECT_EQ(unknown_variant("x", std::span(three, 2)), "unknown variant `x`, expected `at` or `interval`");
  EXPECT_EQ(unknown_variant("x", std::span(three, 1)), "unknown variant `x`, expected `at`");
  EXPECT_EQ(unknown_variant("x", {}), "unknown variant `x`, there are no variants");
}

// A small record exercising the three kinds of presence.
struct Sample {
  std::string name;
  std::optional<std::string> note;
  bool flag = false;
  // Differs on purpose from the 42 that the spec's default maker returns, so a test can tell which
  // of the two filled a missing count.
  std::int32_t count = 7;
};

const RecordSpec<Sample>& sample_spec() {
  // The order of the fields is also their position when the record is read from an array, so
  // moving one changes what such input means. The spec is a function-local static: it is built on
  // the first call, and the returned reference stays valid for later ones.
  static const RecordSpec<Sample> spec{
      "Sample",
      {
          required_field("name", &Sample::name, string_value),
          optional_field("note", &Sample::note, string_value),
          defaulted_field("flag", &Sample::flag, boolean_value),
          defaulted_field<Sample, std::int32_t>("count", &Sample::count, i32_value, [] { return 42; }),
      },
      2,
  };
  return spec;
}

TEST(JsonRecord, ReadsObjectsByNameAndIgnoresUnknownKeys) {
  // Json::parse is the library's own parser, so a failure here points at decode_record and not at
  // parse.
  const auto full = decode_record(sample_spec(), Json::parse(R"({"name":"n","note":"x","flag":true,"count":3,"other":[]})"));
  ASSERT_TRUE(full.has_value()) << full.error();
  EXPECT_EQ(full->name, "n");
  EXPECT_EQ(full->note, "x");
  EXPECT_TRUE(full->flag);
  EXPECT_EQ(full->count, 3);

  // For an optional field, null means the same as leaving it out. A defaulted field may be left
  // out as well, but null is an error for it, as the flag row in ErrorsTable shows.
  const auto sparse = decode_record(sample_spec(), Json::parse(R"({"name":"n","note":null})"));
  ASSERT_TRUE(sparse.has_value()) << sparse.error();
  EXPECT_EQ(sparse->note, std::nullopt);
  EXPECT_FALSE(sparse->flag);
  EXPECT_EQ(sparse->count, 42);  // filled by its default maker
}

TEST(JsonRecord, ReadsArraysByPosition) {
  // Null in an optional field's position skips it without shifting the ones behind it: true still
  // lands in flag and 3 in count.
  const auto full = decode_record(sample_spec(), Json::parse(R"(["n", null, true, 3])"));
  ASSERT_TRUE(full.has_value()) << full.error();
  EXPECT_EQ(full->note, std::nullopt);
  EXPECT_TRUE(full->flag);
  EXPECT_EQ(full->count, 3);

  // Trailing defaulted fields may be missing from an array. Two elements are enough here, whereas
  // ErrorsTable refuses one, although note is optional by name.
  const auto shortest = decode_record(sample_spec(), Json::parse(R"(["n", "x"])"));
  ASSERT_TRUE(shortest.has_value()) << shortest.error();
  EXPECT_EQ(shortest->count, 42);
}

TEST(JsonRecord, ErrorsTable) {
  struct Case {
    const char* json;
    std::string expected;
  };
  // An array that is too short is measured against all 4 fields, even though fewer are accepted.
  // One that is too long is refused instead of having its surplus ignored. 1e3 is read as floating
  // point, so it fails as a type even though 1000 would fit.
  const Case cases[] = {
      {R"({})", "missing field `name`"},
      {R"({"name":1})", "invalid type: integer `1`, expected a string"},
      {R"({"name":"n","flag":null})", "invalid type: null, expected a boolean"},
      {R"({"name":"n","count":1e3})", "invalid type: floating point `1000.0`, expected i32"},
      // A field's type error is found before a missing field is noticed.
      {R"({"flag":1})", "invalid type: integer `1`, expected a boolean"},
      {R"("n")", "invalid type: string \"n\", expected struct Sample"},
      {R"(null)", "invalid type: null, expected struct Sample"},
      {R"([])", "invalid length 0, expected struct Sample with 4 elements"},
      {R"(["n"])", "invalid length 1, expected struct Sample with 4 elements"},
      {R"(["n", 5])", "invalid type: integer `5`, expected a string"},
      {R"(["n", null, false, 1, 0])", "invalid length 5, expected fewer elements in array"},
  };
  for (const Case& c : cases) {
    const auto decoded = decode_record(sample_spec(), Json::parse(c.json));
    ASSERT_FALSE(decoded.has_value()) << c.json;
    EXPECT_EQ(decoded.error(), c.expected) << c.json;
  }
}

TEST(JsonTagged, SelectsTheFormNamedByTheSingleKey) {
  // Each form pairs a key with the decoder for the value under it. The decoders put their own name
  // before the body they received, so the result shows both which one ran and what it was given.
  const std::array<Form<std::string>, 2> forms{{
      {"left", [](const Json& body) -> Result<std::string> { return "left:" + body.dump(); }},
      {"right", [](const Json& body) -> Result<std::string> { return "right:" + body.dump(); }},
  }};
  EXPECT_EQ(*decode_tagged<std::string>(forms, Json::parse(R"({"right":{"a":1}})")), R"(right:{"a":1})");

  struct Case {
    const char* json;
    std::string expected;
  };
  // An object must have exactly one key. A bare string is looked up as a form name first, so "up"
  // is unknown, while "left" is known but has no body. The body must be an object before the
  // form's decoder is called: these decoders would accept 5 or [1], yet both are refused.
  const Case cases[] = {
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"left":{},"right":{}})", "invalid value: map, expected map with a single key"},
      {R"({"up":{}})", "unknown variant `up`, expected `left` or `right`"},
      {R"("up")", "unknown variant `up`, expected `left` or `right`"},
      {R"("left")", "invalid type: unit variant, expected struct variant"},
      {R"({"left":5})", "invalid type: integer `5`, expected struct variant"},
      {R"({"left":[1]})", "invalid type: sequence, expected struct variant"},
      {R"(7)", "invalid type: integer `7`, expected string or map"},
      {R"([])", "invalid type: sequence, expected string or map"},
  };
  for (const Case& c : cases) {
    const auto decoded = decode_tagged<std::string>(forms, Json::parse(c.json));
    ASSERT_FALSE(decoded.has_value()) << c.json;
    EXPECT_EQ(decoded.error(), c.expected) << c.json;
  }
}

TEST(JsonCommandArgument, WrapsEveryFailureInTheInvalidArgsText) {
  // Fixes the command and argument names, so the cases below differ only in the body.
  const auto read = [](const Json& body) { return command_argument(body, "greet", "name", string_value); };
  EXPECT_EQ(*read(Json::parse(R"({"name":"x"})")), "x");
  EXPECT_EQ(read(Json::parse(R"({"other":1})")).error(),
            "invalid args `name` for command `greet`: command greet missing required key name");
  // A body that is not an object cannot hold the key and is reported like an object without it.
  EXPECT_EQ(read(Json::parse(R"("name")")).error(),
            "invalid args `name` for command `greet`: command greet missing required key name");
  // A key holding null counts as present, so the value reaches string_value, and that decoder's
  // message follows the common prefix.
  EXPECT_EQ(read(Json::parse(R"({"name":null})")).error(),
            "invalid args `name` for command `greet`: invalid type: null, expected a string");
}

}  // namespace
}  // namespace veltrano::json_decode
