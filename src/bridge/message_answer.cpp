/*
 * Builds the JSON text that answers one posted message. A settled call becomes a two-element array
 * of id and value, while an unreadable message becomes a bare string, so the page can tell them
 * apart by JSON type.
 */
#include "bridge/message_answer.h"

#include <charconv>

#include "bridge/result_script.h"

namespace veltrano::bridge {
namespace {

std::string pair_answer(std::uint32_t id, std::string_view value) {
  std::string out;
  // The largest id, 4294967295, has 10 digits; with two brackets and a comma that is 13, so 14
  // spares a second allocation.
  out.reserve(value.size() + 14);
  out += '[';
  char digits[12];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, id).ptr);
  out += ',';
  // The value goes in unescaped and must already be valid JSON: id 7 with {"a":1} gives
  // [7,{"a":1}].
  out += value;
  out += ']';
  return out;
}

}  // namespace

std::string settle_answer(const BridgeResult& result, std::uint32_t callback, std::uint32_t error) {
  if (auto* text = std::get_if<JsonText>(&result.outcome)) return pair_answer(callback, text->text);
  if (auto* bytes = std::get_if<RawBytes>(&result.outcome)) return pair_answer(callback, bytes_as_json_array(bytes->data));
  return pair_answer(error, to_json_text(std::get<ErrorValue>(result.outcome).value));
}

std::string json_error_answer(std::string_view message) {
  return json_string_literal("JSON error: " + std::string(message));
}

}  // namespace veltrano::bridge
