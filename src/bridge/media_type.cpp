#include "bridge/media_type.h"

#include <algorithm>

#include "bridge/wire_text.h"

namespace veltrano::bridge {
namespace {

bool is_http_whitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool is_token(std::string_view text) { return is_http_token(text); }

bool is_quoted_string_char(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte == '\t' || (byte >= 0x20 && byte != 0x7F);
}

std::string_view trim_trailing_whitespace(std::string_view text) {
  while (!text.empty() && is_http_whitespace(text.back())) text.remove_suffix(1);
  return text;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  }
  return out;
}

// Collects an HTTP quoted string starting at the opening quote and returns
// its value with the escapes removed; `pos` ends after the closing quote
// (or at the end when the quote is never closed).
std::string collect_quoted_value(std::string_view text, std::size_t& pos) {
  std::string value;
  ++pos;  // the opening quote
  while (pos < text.size()) {
    const char c = text[pos++];
    if (c == '"') break;
    if (c == '\\') {
      if (pos >= text.size()) {
        value += '\\';
        break;
      }
      value += text[pos++];
      continue;
    }
    value += c;
  }
  return value;
}

}  // namespace

std::optional<MediaType> parse_media_type(std::string_view text) {
  // 1. Leading and trailing HTTP whitespace does not count.
  while (!text.empty() && is_http_whitespace(text.front())) text.remove_prefix(1);
  text = trim_trailing_whitespace(text);

  // 2-4. A token type, "/", and a token subtype that runs up to ";".
  const std::size_t slash = text.find('/');
  if (slash == text.npos) return std::nullopt;
  const std::string_view type = text.substr(0, slash);
  std::size_t pos = slash + 1;
  const std::size_t subtype_end = std::min(text.find(';', pos), text.size());
  const std::string_view subtype = trim_trailing_whitespace(text.substr(pos, subtype_end - pos));
  if (!is_token(type) || !is_token(subtype)) return std::nullopt;

  MediaType media{lower(type), lower(subtype), {}};
  pos = subtype_end;

  // 5. Parameters. Malformed ones are skipped rather than failing the whole
  // type, and the first of two equal names wins.
  while (pos < text.size()) {
    ++pos;  // the ";"
    while (pos < text.size() && is_http_whitespace(text[pos])) ++pos;
    const std::size_t name_end = std::min(text.find_first_of(";=", pos), text.size());
    const std::string name = lower(text.substr(pos, name_end - pos));
    pos = name_end;
    if (pos < text.size() && text[pos] == ';') continue;
    if (pos >= text.size()) break;
    ++pos;  // the "="
    if (pos >= text.size()) break;

    std::string value;
    if (text[pos] == '"') {
      value = collect_quoted_value(text, pos);
      pos = std::min(text.find(';', pos), text.size());
    } else {
      const std::size_t value_end = std::min(text.find(';', pos), text.size());
      value = std::string(trim_trailing_whitespace(text.substr(pos, value_end - pos)));
      pos = value_end;
      if (value.empty()) continue;
    }
    const bool known = std::any_of(media.parameters.begin(), media.parameters.end(),
                                   [&](const auto& p) { return p.first == name; });
    if (is_token(name) && std::all_of(value.begin(), value.end(), is_quoted_string_char) && !known) {
      media.parameters.emplace_back(name, std::move(value));
    }
  }
  return media;
}

std::string MediaType::serialise() const {
  std::string out = essence();
  for (const auto& [name, value] : parameters) {
    out += ';';
    out += name;
    out += '=';
    if (is_token(value)) {
      out += value;
      continue;
    }
    out += '"';
    for (char c : value) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

}  // namespace veltrano::bridge
