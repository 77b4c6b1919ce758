#pragma once
// Reads back the inside of a single-quoted script string the way a script
// engine would, for the escapes the result scripts use. Tests use it to
// check that a JSON.parse('...') script hands the page exactly its text.
#include <optional>
#include <string>
#include <string_view>

namespace veltrano::fuzz {

// The value of a single-quoted script string holding `body`, or nothing
// when the string would end early or break across lines.
inline std::optional<std::string> read_single_quoted(std::string_view body) {
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\'' || c == '\n' || c == '\r') return std::nullopt;
    if (body.substr(i, 3) == "\xe2\x80\xa8" || body.substr(i, 3) == "\xe2\x80\xa9") return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= body.size()) return std::nullopt;
    const std::string_view escape = body.substr(i);
    if (escape.starts_with("u2028") || escape.starts_with("u2029")) {
      out += escape[4] == '8' ? "\xe2\x80\xa8" : "\xe2\x80\xa9";
      i += 4;
      continue;
    }
    switch (body[i]) {
      case '\\': out += '\\'; break;
      case '\'': out += '\''; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

}  // namespace veltrano::fuzz
