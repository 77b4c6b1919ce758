/*
 * Builds the script text that passes a result to the page's callback. callback_script writes the
 * data as script source; result_script chooses between that form and a quoted JSON.parse argument,
 * whose contents append_single_quoted_body escapes. The output string is reserved up front to keep
 * reallocations few.
 */
#include "bridge/result_script.h"

#include <array>
#include <charconv>
#include <initializer_list>

namespace veltrano::bridge {
namespace {

constexpr std::string_view run_callback_open = "window.__SHELL_INTERNALS__.runCallback(";
constexpr std::string_view parse_open = "JSON.parse('";
constexpr std::string_view parse_close = "')";

void append_number(std::string& out, std::uint64_t value) {
  // The largest 64-bit value has 20 digits, so to_chars cannot run out of room.
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

std::string script_head(std::uint32_t callback, std::size_t reserve) {
  std::string out;
  // The 16 covers up to ten digits of a 32-bit id and the ", " after it.
  out.reserve(run_callback_open.size() + 16 + reserve);
  out += run_callback_open;
  append_number(out, callback);
  out += ", ";
  return out;
}

// Bytes that may start something to escape. 0xE2 leads U+2028 and U+2029.
constexpr std::array<bool, 256> special_bytes = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : std::initializer_list<unsigned char>{'\\', '\'', '\n', '\r', 0xE2}) table[c] = true;
  return table;
}();

}  // namespace

// Copies unescaped stretches whole instead of byte by byte. For "it's" the quote at index 2
// flushes "it", then \' is added, run_start becomes 3, and the final append adds "s".
void append_single_quoted_body(std::string& out, std::string_view text) {
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!special_bytes[byte]) continue;
    std::string_view escape;
    std::size_t consumed = 1;
    switch (byte) {
      case '\\': escape = "\\\\"; break;
      case '\'': escape = "\\'"; break;
      case '\n': escape = "\\n"; break;
      case '\r': escape = "\\r"; break;
      default:  // 0xE2: only E2 80 A8 and E2 80 A9 are line terminators
        if (i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
          const auto last = static_cast<unsigned char>(text[i + 2]);
          if (last == 0xA8) escape = "\\u2028";
          if (last == 0xA9) escape = "\\u2029";
        }
        consumed = 3;
        break;
    }
    // An 0xE2 that leads some other character, such as E2 82 AC, needs no escape: it stays in the
    // current run and the scan goes on at the next byte.
    if (escape.empty()) continue;
    out.append(text, run_start, i - run_start);
    out += escape;
    i += consumed - 1;
    run_start = i + 1;
  }
  out.append(text, run_start, text.size() - run_start);
}

std::string callback_script(std::uint32_t callback, std::string_view expression) {
  std::string out = script_head(callback, expression.size() + 1);
  out += expression;
  out += ')';
  return out;
}

std::string result_script(std::uint32_t callback, std::string_view json_text, const ResultScriptLimits& limits) {
  // The size test comes first, so front() never sees an empty text. With the default limit an
  // object of 10240 bytes is still a literal and one of 10241 is not; a long string or number
  // stays a literal at any size.
  const bool large_container = json_text.size() > limits.literal_max_bytes &&
                               (json_text.front() == '{' || json_text.front() == '[');
  if (!large_container) return callback_script(callback, json_text);

  // Escaping usually adds little; reserve a margin and let the string grow
  // in the rare text full of quotes and backslashes.
  std::string out = script_head(callback, json_text.size() + json_text.size() / 16 + 32);
  out += parse_open;
  const std::size_t body_start = out.size();
  append_single_quoted_body(out, json_text);
  // Only the escaped length counts here, so this can be decided only after escaping; the text
  // built so far is then dropped.
  if (out.size() - body_start > limits.parse_string_max) return callback_script(callback, json_text);
  out += parse_close;
  out += ')';
  return out;
}

std::string bytes_as_json_array(std::string_view bytes) {
  std::string out;
  // Each byte takes at most three digits and a comma: 01 FF becomes "[1,255]".
  out.reserve(bytes.size() * 4 + 2);
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ',';
    append_number(out, static_cast<unsigned char>(bytes[i]));
  }
  out += ']';
  return out;
}

}  // namespace veltrano::bridge
