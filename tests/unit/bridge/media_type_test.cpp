/*
 * Runs a table of media type texts through parse_media_type() and compares what serialise() gives
 * back; a null expected text means the parse must fail. The rows show names lowered while
 * parameter values keep their case, the first of two equal names kept, and bad or empty parameters
 * dropped without failing the whole.
 */
#include "bridge/media_type.h"

#include <gtest/gtest.h>

namespace veltrano::bridge {
namespace {

TEST(MediaType, ParsesAndSerialisesByTheMimeRules) {
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"application/json", "application/json"},
      {"  Application/JSON  ", "application/json"},
      {"application/json;charset=utf-8", "application/json;charset=utf-8"},
      {"application/json ; Charset=UTF-8", "application/json;charset=UTF-8"},
      {"text/plain;charset=\"a b\"", "text/plain;charset=\"a b\""},
      {"text/plain;charset=\"a\\\"b\"", "text/plain;charset=\"a\\\"b\""},
      {"text/plain;charset=\"utf-8\";x=1", "text/plain;charset=utf-8;x=1"},
      {"text/plain;a=1;a=2", "text/plain;a=1"},
      {"text/plain;bad name=1;b=", "text/plain"},
      {"text/plain;;", "text/plain"},
      {"text/plain;charset", "text/plain"},
      {"a/b+c.d", "a/b+c.d"},
      {"json", std::nullopt},
      {"/json", std::nullopt},
      {"application/", std::nullopt},
      {"appli cation/json", std::nullopt},
      {"application/js on", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, serialised] : cases) {
    auto media = parse_media_type(text);
    // Must stop on a mismatch, or a wrongly accepted text would dereference a null expectation
    // below.
    ASSERT_EQ(media.has_value(), serialised.has_value()) << text;
    if (media) {
      EXPECT_EQ(media->serialise(), *serialised) << text;
    }
  }
}

}  // namespace
}  // namespace veltrano::bridge
