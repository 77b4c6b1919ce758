#pragma once
// One decoded bridge call, whichever transport delivered it.
#include <cstdint>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "bridge/bridge_result.h"
#include "bridge/header_map.h"
#include "url/url.h"

namespace veltrano::bridge {

// The command's arguments: a JSON value, or bytes the page sent as a
// buffer or an array.
using RequestBody = std::variant<nlohmann::json, RawBytes>;

struct BridgeRequest {
  std::string command;  // e.g. "plugin:notification|notify"
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  url::Url caller;  // the address of the page (or its origin) that made the call
  RequestBody body;
  HeaderMap headers;
  std::string invoke_key;  // as the caller sent it

  friend bool operator==(const BridgeRequest&, const BridgeRequest&) = default;
};

// Names of the headers the bridge reads and writes.
namespace header {
inline constexpr std::string_view content_type = "Content-Type";
inline constexpr std::string_view origin = "Origin";
inline constexpr std::string_view invoke_key = "Shell-Invoke-Key";
inline constexpr std::string_view callback = "Shell-Callback";
inline constexpr std::string_view error = "Shell-Error";
inline constexpr std::string_view response = "Shell-Response";
inline constexpr std::string_view channel_id = "Shell-Channel-Id";
}  // namespace header

}  // namespace veltrano::bridge
