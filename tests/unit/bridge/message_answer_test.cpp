#include "bridge/message_answer.h"

#include <gtest/gtest.h>

#include "bridge/result_script.h"

namespace veltrano::bridge {
namespace {

TEST(MessageAnswer, SettlesWithTheSuccessOrTheErrorId) {
  EXPECT_EQ(settle_answer(BridgeResult::json("true"), 1, 2), "[1,true]");
  EXPECT_EQ(settle_answer(BridgeResult::json(R"({"a":[1,"]"]})"), 4294967295u, 2), R"([4294967295,{"a":[1,"]"]}])");
  EXPECT_EQ(settle_answer(BridgeResult::bytes(std::string("\x00\x7f\xff", 3)), 1, 2), "[1,[0,127,255]]");
  EXPECT_EQ(settle_answer(BridgeResult::bytes(""), 1, 2), "[1,[]]");
  EXPECT_EQ(settle_answer(BridgeResult::rejection("Command x not found"), 1, 2), R"([2,"Command x not found"])");
  EXPECT_EQ(settle_answer(BridgeResult::error({{"code", 3}}), 1, 2), R"([2,{"code":3}])");
  // Large values go whole: the page parses the answer once, whatever its size.
  const std::string bytes(6000, '\x01');
  EXPECT_EQ(settle_answer(BridgeResult::bytes(bytes), 1, 2), "[1," + bytes_as_json_array(bytes) + "]");
}

TEST(MessageAnswer, JsonErrorAnswerQuotesTheMessageAsAStringLiteral) {
  EXPECT_EQ(json_error_answer("missing field `cmd`"), R"("JSON error: missing field `cmd`")");
  // Quotes, line breaks, line separators and bytes that are not UTF-8 stay
  // inside the literal.
  EXPECT_EQ(json_error_answer("a\"b\n\xe2\x80\xa8\xff"), R"("JSON error: a\"b\n\u2028\ufffd")");
}

}  // namespace
}  // namespace veltrano::bridge
