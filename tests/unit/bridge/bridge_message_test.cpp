/*
 * Runs parse_bridge_message on JSON text and the URL of the sending frame, then checks either the
 * fields of the request or the exact error text. Most cases start from the message of
 * well_formed(), change one thing, dump it to text and parse that, so a failure points at the
 * change. The frame URL travels beside the text, never inside it, and must come back as the
 * caller. The last test drops the template and passes raw text that holds no message.
 */
#include "bridge/bridge_message.h"

#include <gtest/gtest.h>

namespace veltrano::bridge {
namespace {

using nlohmann::json;

// The parse result is dereferenced unchecked, which holds because the literal is a valid URL.
// Being static, it outlives each test that keeps the reference.
const url::Url& frame() {
  static const url::Url parsed = *url::parse("https://veltrano.com/app?x#y");
  return parsed;
}

// Builds a new object on each call, so a test may edit its copy freely. One unknown member and one
// unknown option are included, so a successful parse also shows that extras are tolerated.
json well_formed() {
  return {{"cmd", "plugin:notification|notify"},
          {"callback", 1},
          {"error", 2},
          {"payload", {{"options", {{"title", "t"}}}}},
          {"options", {{"headers", {{"X-Extra", "v"}}}, {"customProtocolIpcBlocked", true}}},
          {"__SHELL_INVOKE_KEY__", "k3y"},
          {"unknownMember", 1}};
}

TEST(BridgeMessage, ReadsAWellFormedMessage) {
  auto request = parse_bridge_message(well_formed().dump(), frame());
  ASSERT_TRUE(request) << request.error();
  EXPECT_EQ(request->command, "plugin:notification|notify");
  EXPECT_EQ(request->callback, 1u);
  EXPECT_EQ(request->error, 2u);
  EXPECT_EQ(request->caller.href(), "https://veltrano.com/app?x#y");
  EXPECT_EQ(request->invoke_key, "k3y");
  EXPECT_EQ(std::get<json>(request->body), json({{"options", {{"title", "t"}}}}));
  EXPECT_EQ(request->headers, (HeaderMap{{"X-Extra", "v"}}));
}

TEST(BridgeMessage, OptionsAndTheirHeadersMayBeAbsentOrNull) {
  // std::nullopt leaves the member out altogether, while json(nullptr) writes an explicit null.
  const std::optional<json> cases[] = {std::nullopt, json(nullptr), json::object(), json({{"headers", nullptr}})};
  for (const auto& options : cases) {
    json message = well_formed();
    message.erase("options");
    if (options) message["options"] = *options;
    auto request = parse_bridge_message(message.dump(), frame());
    ASSERT_TRUE(request) << message.dump() << ": " << request.error();
    EXPECT_TRUE(request->headers.empty()) << message.dump();
  }
}

TEST(BridgeMessage, ReportsWhatIsWrong) {
  struct Case {
    std::string label;
    std::function<void(json&)> edit;
    std::string expected;
  };
  // 4294967296 is 2^32, one more than a u32 holds, so it counts as a bad value; 1.5 and "2" count
  // as bad types instead.
  const Case cases[] = {
      {"no cmd", [](json& m) { m.erase("cmd"); }, "missing field `cmd`"},
      {"cmd not a string", [](json& m) { m["cmd"] = 5; }, "invalid type: integer `5`, expected a string"},
      {"no callback", [](json& m) { m.erase("callback"); }, "missing field `callback`"},
      {"negative callback", [](json& m) { m["callback"] = -1; }, "invalid value: integer `-1`, expected u32"},
      {"callback too large", [](json& m) { m["callback"] = 4294967296u; },
       "invalid value: integer `4294967296`, expected u32"},
      {"fractional error id", [](json& m) { m["error"] = 1.5; }, "invalid type: floating point `1.5`, expected u32"},
      {"error id as text", [](json& m) { m["error"] = "2"; }, "invalid type: string \"2\", expected u32"},
      {"no payload", [](json& m) { m.erase("payload"); }, "missing field `payload`"},
      {"no invoke key", [](json& m) { m.erase("__SHELL_INVOKE_KEY__"); }, "missing field `__SHELL_INVOKE_KEY__`"},
      {"options not an object", [](json& m) { m["options"] = 3; }, "invalid type: integer `3`, expected a map"},
      {"headers not an object", [](json& m) { m["options"]["headers"] = json::array(); },
       "invalid type: sequence, expected a map"},
      {"header value not a string", [](json& m) { m["options"]["headers"] = {{"A", 1}}; },
       "invalid type: integer `1`, expected a string"},
      {"header name with a space", [](json& m) { m["options"]["headers"] = {{"Bad Name", "v"}}; },
       "invalid header `Bad Name` `v`"},
      {"empty header name", [](json& m) { m["options"]["headers"] = {{"", "v"}}; }, "invalid header `` `v`"},
      {"header value with a newline", [](json& m) { m["options"]["headers"] = {{"A", "x\ny"}}; },
       "invalid header `A` `x\ny`"},
      {"header value with DEL", [](json& m) { m["options"]["headers"] = {{"A", "x\x7f"}}; },
       "invalid header `A` `x\x7f`"},
  };
  for (const Case& c : cases) {
    json message = well_formed();
    c.edit(message);
    auto request = parse_bridge_message(message.dump(), frame());
    // Must be fatal: error() may not be called on a result that holds a request.
    ASSERT_FALSE(request) << c.label;
    EXPECT_EQ(request.error(), c.expected) << c.label;
  }
}

TEST(BridgeMessage, AcceptsHeaderValuesWithTabsAndNonAsciiText) {
  json message = well_formed();
  message["options"]["headers"] = {{"Shell-Callback", "99"}, {"X-Name", "caf\xc3\xa9\tbar"}};
  auto request = parse_bridge_message(message.dump(), frame());
  ASSERT_TRUE(request) << request.error();
  // The name was sent as "X-Name", so this also needs a lookup that ignores case.
  EXPECT_EQ(request->headers.find("x-name"), "caf\xc3\xa9\tbar");
  // A header named like an id is only a header: the ids come from the message.
  EXPECT_EQ(request->callback, 1u);
}

TEST(BridgeMessage, RefusesTextThatIsNotAnObjectOrNotJson) {
  EXPECT_EQ(parse_bridge_message("[]", frame()).error(), "invalid type: sequence, expected a map");
  EXPECT_FALSE(parse_bridge_message("{", frame()));
  EXPECT_FALSE(parse_bridge_message("", frame()));
  // The 100000 nested arrays must end in an error, not exhaust the stack. The text also lacks
  // `cmd` and the ids, yet the nesting is what gets reported.
  const std::string deep = "{\"payload\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_EQ(parse_bridge_message(deep, frame()).error(), "recursion limit exceeded");
}

}  // namespace
}  // namespace veltrano::bridge
