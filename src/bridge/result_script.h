#pragma once
// The scripts that hand a result to the page:
//   window.__SHELL_INTERNALS__.runCallback(<id>, <data>)
// Large JSON objects and arrays go through JSON.parse on a single-quoted
// string instead of being written as a literal: the engine parses JSON text
// much faster than it compiles the same value as script source.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/bridge_result.h"

namespace veltrano::bridge {

struct ResultScriptLimits {
  // JSON texts longer than this many bytes take the JSON.parse form.
  std::size_t literal_max_bytes = 10240;
  // ... unless the escaped text would be longer than this, the longest
  // string the engine is expected to accept.
  std::size_t parse_string_max = 1073741821;
};

// runCallback(<callback>, <data>), with <data> a JavaScript expression
// written as is.
std::string callback_script(std::uint32_t callback, std::string_view expression);

// runCallback(<callback>, <json>), taking the JSON.parse form for a large
// object or array.
std::string result_script(std::uint32_t callback, std::string_view json_text, const ResultScriptLimits& limits = {});

// Bytes as a JSON array of numbers: "[1,2,255]".
std::string bytes_as_json_array(std::string_view bytes);

// Appends `text` as the inside of a single-quoted script string: backslash
// and quote escaped, and the line terminators that may not appear raw in a
// string literal (CR, LF; U+2028 and U+2029 too, which older engines
// refuse) written as escapes. One pass over the bytes.
void append_single_quoted_body(std::string& out, std::string_view text);

}  // namespace veltrano::bridge
