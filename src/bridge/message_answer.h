#pragma once
// What the post-message transport hands back for one message: a JSON text
// that the page's entry script reads (src/scripts/ipc_entry.js).
//   [<id>, <value>]  settles the call: runCallback(<id>, <value>)
//   "<text>"         a message that could not be read: console.error(<text>)
// The value is the command's JSON text as it came, so an answer costs one
// pass over it; the page parses it once.
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/bridge_result.h"

namespace veltrano::bridge {

// The answer that settles a call answered with `result`: the success id
// with the JSON text or the bytes as an array of numbers, or the error id
// with the error value as JSON.
std::string settle_answer(const BridgeResult& result, std::uint32_t callback, std::uint32_t error);

// The answer that reports a message that could not be read, for the page's
// console: "JSON error: <message>" as a JSON string.
std::string json_error_answer(std::string_view message);

}  // namespace veltrano::bridge
