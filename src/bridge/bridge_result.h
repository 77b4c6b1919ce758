#pragma once
// The outcome of one bridge call as a command hands it back: success with a
// JSON text, success with a byte string, or an error with a JSON value.
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

namespace veltrano::bridge {

// A JSON text exactly as the command wrote it.
struct JsonText {
  std::string text;
  friend bool operator==(const JsonText&, const JsonText&) = default;
};

// Raw bytes (not necessarily UTF-8).
struct RawBytes {
  std::string data;
  friend bool operator==(const RawBytes&, const RawBytes&) = default;
};

struct ErrorValue {
  nlohmann::json value;
  friend bool operator==(const ErrorValue&, const ErrorValue&) = default;
};

struct BridgeResult {
  std::variant<JsonText, RawBytes, ErrorValue> outcome;

  static BridgeResult json(std::string text) { return {JsonText{std::move(text)}}; }
  // `value` written as compact JSON text.
  static BridgeResult json_value(const nlohmann::json& value);
  static BridgeResult bytes(std::string data) { return {RawBytes{std::move(data)}}; }
  static BridgeResult error(nlohmann::json value) { return {ErrorValue{std::move(value)}}; }
  // A refusal: an error whose value is the plain string `text`, so the
  // page's promise rejects with that string.
  static BridgeResult rejection(std::string_view text) { return error(nlohmann::json(std::string(text))); }

  bool is_error() const { return std::holds_alternative<ErrorValue>(outcome); }

  friend bool operator==(const BridgeResult&, const BridgeResult&) = default;
};

// Compact JSON text of `value`. Strings that are not valid UTF-8 have the
// bad bytes replaced by U+FFFD instead of making the writer throw.
std::string to_json_text(const nlohmann::json& value);

// `value` as a JSON string literal with every non-ASCII character escaped,
// safe to place in a script whatever the engine thinks of line separators.
std::string json_string_literal(std::string_view value);

}  // namespace veltrano::bridge
