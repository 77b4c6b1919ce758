/*
 * Checks and parses short pieces of wire text byte by byte, independent of locale.
 */
#include "bridge/wire_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace veltrano::bridge {

std::optional<std::uint32_t> parse_u32_decimal(std::string_view text) {
  // from_chars takes no plus sign, so one is dropped here: "+7" gives 7, while "+" and "++7" fail
  // the digit check.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits alone may still overflow: "4294967295" passes, "4294967296" does not.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool is_visible_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
  });
}

bool is_http_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= '0' && byte <= '9') || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z')) return true;
    // strchr also finds the terminating zero, so a zero byte has to be ruled out first.
    return byte != 0 && std::strchr("!#$%&'*+-.^_`|~", byte) != nullptr;
  });
}

}  // namespace veltrano::bridge
