// Fuzzes the JSON helpers: the nesting-bounded parser against the JSON
// library's own parser, and every single-value decoder and description on
// every value of what parsed.
//
// Checked: both parsers accept the same texts and build the same value
// (the bounded one also refuses nesting past its limit); a value written
// out reads back the same; each decoder accepts exactly its type and range
// and refuses in the shared message grammar; a description never carries a
// raw control character or ill-formed UTF-8 into a message.
#include <string_view>

#include "fuzz_target.h"
#include "support/json_decode.h"
#include "urlpattern/regex_unicode.h"

namespace veltrano::fuzz {
namespace {

using json_decode::Json;

bool is_refusal(const std::string& message) {
  return message.starts_with("invalid type: ") || message.starts_with("invalid value: ");
}

// Well-formed UTF-8 without control characters (C0, DEL, C1).
bool readable(std::string_view text) {
  if (regex::to_well_formed(text) != text) return false;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = regex::next_code_point(text, at);
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return false;
  }
  return true;
}

template <class Int>
bool fits(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<Int>::max()};
  if (!value.is_number_integer()) return false;
  const auto n = value.get<std::int64_t>();
  return n >= std::int64_t{std::numeric_limits<Int>::min()} && n <= std::int64_t{std::numeric_limits<Int>::max()};
}

void check_decoders(const Json& value) {
  const std::string description = json_decode::describe(value);
  check(!description.empty() && readable(description));

  const auto text = json_decode::string_value(value);
  check(text.has_value() == value.is_string());
  if (text) check(*text == value.get_ref<const std::string&>());
  const auto flag = json_decode::boolean_value(value);
  check(flag.has_value() == value.is_boolean());

  const auto i32 = json_decode::i32_value(value);
  check(i32.has_value() == fits<std::int32_t>(value));
  if (i32) check(Json(*i32) == value);
  const auto u8 = json_decode::u8_value(value);
  check(u8.has_value() == fits<std::uint8_t>(value));
  if (u8) check(i32 && *i32 == *u8);

  const auto map = json_decode::map_of_any(value);
  check(map.has_value() == value.is_object());
  if (map) check(map->size() == value.size());
  check(json_decode::any_value(value).has_value());

  const auto check_refusal = [](const auto& result) {
    if (!result) check(is_refusal(result.error()) && readable(result.error()));
  };
  check_refusal(text);
  check_refusal(flag);
  check_refusal(i32);
  check_refusal(u8);
  check_refusal(map);
}

}  // namespace

std::vector<std::string> seeds() {
  return {
      R"({"options":{"title":"T","body":"caf\u00e9 \ud83d\ude00","id":-7,"n":[1,2.5,-0.0,1e308,4294967296]}})",
      R"([null,true,false,0,-2147483648,2147483647,255,256,-1,18446744073709551615,1.0e-7,"\u0000\u202e\t"])",
      R"(   {"a":{"b":{"c":[[[[[]]]]]}},"a":1}   )",
      "\"\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80\"",
      std::string(129, '[') + std::string(129, ']'),
      "{\"k\":\"\\ud800\"}",
      "[1,]",
      "123abc",
  };
}

std::vector<std::string> dictionary() {
  return {"{", "}", "[", "]", ",", ":", "\"", "\\u", "\\ud800", "\\udc00", "\\\"", "null", "true", "false", "-0",
          "1e400", "-1e-400", "0.1", "18446744073709551616", "-9223372036854775809", "4294967295", "\xc3\xa9",
          "\xed\xa0\x80", "\xff", "\x7f", "\xe2\x80\x8f"};
}

}  // namespace veltrano::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrano;
  using json_decode::Json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto bounded = json_decode::parse(text);
  const Json plain = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!bounded) {
    fuzz::check(fuzz::readable(bounded.error()));
    fuzz::check(plain.is_discarded() || bounded.error() == "recursion limit exceeded");
    return 0;
  }
  // A lone surrogate escape or ill-formed UTF-8 reads as U+FFFD here, where
  // the strict parser refuses the whole text; otherwise the two agree.
  const auto well_formed = [&] {
    for (std::size_t i = 0; i < text.size();) {
      const auto b = static_cast<unsigned char>(text[i]);
      std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
      if (n == 0 || i + n > text.size()) return false;
      for (std::size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
      }
      const auto c1 = static_cast<unsigned char>(n > 1 ? text[i + 1] : 0);
      if ((b == 0xE0 && c1 < 0xA0) || (b == 0xED && c1 > 0x9F) || (b == 0xF0 && c1 < 0x90) || (b == 0xF4 && c1 > 0x8F))
        return false;
      i += n;
    }
    return true;
  };
  const auto surrogate_escape = [&] {
    for (std::size_t i = 0; i + 3 < text.size(); ++i) {
      if (text[i] == '\\' && text[i + 1] == 'u' && (text[i + 2] == 'd' || text[i + 2] == 'D') &&
          std::string_view("89abcdefABCDEF").find(text[i + 3]) != std::string_view::npos)
        return true;
    }
    return false;
  };
  fuzz::check(plain.is_discarded() ? surrogate_escape() || !well_formed() : *bounded == plain);
  const auto again = json_decode::parse(bounded->dump());
  fuzz::check(again.has_value() && *again == *bounded);

  // Every value in the tree, without recursion.
  std::vector<const Json*> pending{&*bounded};
  while (!pending.empty()) {
    const Json* value = pending.back();
    pending.pop_back();
    fuzz::check_decoders(*value);
    if (value->is_structured()) {
      for (const Json& child : *value) pending.push_back(&child);
    }
  }
  return 0;
}
