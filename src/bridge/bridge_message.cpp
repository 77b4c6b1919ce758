/*
 * Turns the JSON text of one posted message into a BridgeRequest, or into the text of the first
 * problem met. parse_bridge_message looks up each mandatory member with `required`, converts it
 * with a type-checking helper and returns any failure at once, so a half-filled request never gets
 * out. The order of the steps decides which error a message with several faults reports: cmd,
 * callback, error, payload, headers, then the key. Lookups point into the parsed message, which is
 * why the payload is moved out only after the last of them.
 */
#include "bridge/bridge_message.h"

#include <algorithm>
#include <limits>

#include "bridge/bridge_result.h"
#include "bridge/wire_text.h"
#include "support/json_decode.h"

namespace veltrano::bridge {
namespace {

using json_decode::Json;
using Failure = std::unexpected<std::string>;

// The result points into `object`, so it holds only while that object lives unchanged. A member
// that is present but null counts as found.
std::expected<const Json*, std::string> required(const Json& object, std::string_view name) {
  auto found = object.find(name);
  if (found == object.end()) return Failure(json_decode::missing_field(name));
  return &*found;
}

std::expected<std::uint32_t, std::string> u32_value(const Json& value) {
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  }
  // Integers outside the range, such as -1 or 4294967296, are reported as a wrong value; 1.5 or
  // "7" falls through to the wrong-type error.
  if (value.is_number_integer()) return Failure(json_decode::invalid_value(json_decode::describe(value), "u32"));
  return Failure(json_decode::invalid_type(json_decode::describe(value), "u32"));
}

// options.headers: absent or null for none, else a map of valid headers.
std::expected<HeaderMap, std::string> option_headers(const Json& message) {
  auto options = message.find(message_field::options);
  if (options == message.end() || options->is_null()) return HeaderMap{};
  if (!options->is_object()) return Failure(json_decode::invalid_type(json_decode::describe(*options), "a map"));
  auto headers = options->find(message_field::headers);
  if (headers == options->end() || headers->is_null()) return HeaderMap{};
  if (!headers->is_object()) return Failure(json_decode::invalid_type(json_decode::describe(*headers), "a map"));

  HeaderMap out;
  for (auto entry = headers->begin(); entry != headers->end(); ++entry) {
    auto value = json_decode::string_value(entry.value());
    if (!value) return Failure(std::move(value.error()));
    // One bad entry refuses the whole message. The test must precede the append, which moves the
    // value away.
    if (!is_valid_header_name(entry.key()) || !is_valid_header_value(*value)) {
      return Failure(invalid_header_text(entry.key(), *value));
    }
    out.append(entry.key(), std::move(*value));
  }
  return out;
}

}  // namespace

std::string invalid_header_text(std::string_view name, std::string_view value) {
  return "invalid header `" + std::string(name) + "` `" + std::string(value) + "`";
}

bool is_valid_header_name(std::string_view name) { return is_http_token(name); }

bool is_valid_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    // Where char is signed, a byte such as 0xC3 would be negative and fail the 0x20 test; as
    // unsigned it is 195 and passes. An empty value passes too.
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte != 0x7F);
  });
}

std::expected<BridgeRequest, std::string> parse_bridge_message(std::string_view text, const url::Url& caller) {
  auto parsed = json_decode::parse(text);
  if (!parsed) return Failure(std::move(parsed.error()));
  Json& message = *parsed;
  if (!message.is_object()) return Failure(json_decode::invalid_type(json_decode::describe(message), "a map"));

  BridgeRequest out;
  out.caller = caller;

  auto cmd = required(message, message_field::cmd);
  if (!cmd) return Failure(std::move(cmd.error()));
  auto command = json_decode::string_value(**cmd);
  if (!command) return Failure(std::move(command.error()));
  out.command = std::move(*command);

  for (auto [name, id] : {std::pair{message_field::callback, &out.callback}, {message_field::error, &out.error}}) {
    auto value = required(message, name);
    if (!value) return Failure(std::move(value.error()));
    auto read = u32_value(**value);
    if (!read) return Failure(std::move(read.error()));
    *id = *read;
  }

  // Only presence is checked, so a null payload is accepted.
  auto payload = required(message, message_field::payload);
  if (!payload) return Failure(std::move(payload.error()));

  auto headers = option_headers(message);
  if (!headers) return Failure(std::move(headers.error()));
  out.headers = std::move(*headers);

  auto key = required(message, message_field::invoke_key);
  if (!key) return Failure(std::move(key.error()));
  auto key_text = json_decode::string_value(**key);
  if (!key_text) return Failure(std::move(key_text.error()));
  out.invoke_key = std::move(*key_text);

  // Taken last: nothing reads the message after this.
  out.body = std::move(message[std::string(message_field::payload)]);
  return out;
}

}  // namespace veltrano::bridge
