/*
 * Writes JSON values as text: an indent of -1 keeps the output on one line, and the third dump
 * argument turns on ASCII escaping for literals only.
 */
#include "bridge/bridge_result.h"

namespace veltrano::bridge {

BridgeResult BridgeResult::json_value(const nlohmann::json& value) { return json(to_json_text(value)); }

std::string to_json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string json_string_literal(std::string_view value) {
  return nlohmann::json(std::string(value)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace veltrano::bridge
