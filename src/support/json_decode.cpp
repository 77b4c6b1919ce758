#include "support/json_decode.h"

#include <unicode/uchar.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "support/utf8_text.h"

namespace veltrano::json_decode {
namespace {

using support::for_each_character;
using support::replacement_character;

constexpr std::string_view recursion_limit_exceeded = "recursion limit exceeded";

// The library's message made safe to show: each ill-formed UTF-8 sequence
// becomes U+FFFD, and the control characters it leaves as they are (DEL
// and the C1 range) are written "<U+007F>", the way it writes the others.
std::string readable_message(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_character(text, [&](std::int32_t c, std::string_view bytes) {
    if (c < 0) {
      out += replacement_character;
    } else if (u_iscntrl(c)) {
      char name[16];
      std::snprintf(name, sizeof name, "<U+%04X>", static_cast<unsigned>(c));
      out += name;
    } else {
      out += bytes;
    }
  });
  return out;
}

// Builds the value from SAX events, refusing containers nested deeper than
// max_nesting. Containers on the stack are never moved while they are open:
// new elements only ever go into the innermost one.
class BoundedBuilder {
 public:
  explicit BoundedBuilder(Json& root) : root_(root) {}

  bool null() { return insert(Json(nullptr)) != nullptr; }
  bool boolean(bool value) { return insert(Json(value)) != nullptr; }
  bool number_integer(Json::number_integer_t value) { return insert(Json(value)) != nullptr; }
  bool number_unsigned(Json::number_unsigned_t value) { return insert(Json(value)) != nullptr; }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return insert(Json(value)) != nullptr; }
  bool string(Json::string_t& value) { return insert(Json(std::move(value))) != nullptr; }
  bool binary(Json::binary_t& value) { return insert(Json::binary(std::move(value))) != nullptr; }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool key(Json::string_t& key) {
    key_ = std::move(key);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const Json::exception& error) {
    // Drop the library's "[json.exception.parse_error.101] " tag; the rest
    // says where and what ("parse error at line 1, column 3: ...").
    std::string_view text = error.what();
    if (auto tag_end = text.find("] "); !text.empty() && text.front() == '[' && tag_end != text.npos) {
      text.remove_prefix(tag_end + 2);
    }
    // The message quotes the bytes last read, which may stop inside a
    // character, not be UTF-8 at all or hold control characters; the page
    // and the log get plain text.
    error_ = readable_message(text);
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  Json* insert(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    return &(parent[key_] = std::move(value));
  }

  bool open(Json container) {
    if (open_.size() >= max_nesting) {
      error_ = recursion_limit_exceeded;
      return false;
    }
    open_.push_back(insert(std::move(container)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  Json& root_;
  std::vector<Json*> open_;
  std::string key_;
  std::string error_;
};

// The shortest text that reads back as `value`, laid out with a decimal point
// for magnitudes from 1e-5 to 1e16 ("1.5", "100.0", "0.001") and in exponent
// form outside it ("1e20", "1.5e-7").
std::string format_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";

  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));  // "-1.25e+02"
  std::string out;
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  std::string_view exponent_text = text.substr(e + 1);
  const bool negative_exponent = exponent_text.front() == '-';
  exponent_text.remove_prefix(1);  // the sign
  int exponent = 0;
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  if (negative_exponent) exponent = -exponent;

  // value = 0.<digits> * 10^point
  const int length = static_cast<int>(digits.size());
  const int point = exponent + 1;
  if (point >= length && point <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (point > 0 && point <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits.front();
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(point - 1);
  }
  return out;
}

// Code points shown as \u{...}: controls, format characters, separators
// other than the plain space, surrogates, private use, unassigned, and
// combining marks (which would otherwise attach to the quote or backslash).
bool shown_escaped(UChar32 c) {
  if (c == ' ') return false;
  if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) return true;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
      return true;
    default:
      return false;
  }
}

// The text in double quotes with escapes, so that a message never carries a
// raw control character or an unbalanced quote.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for_each_character(text, [&](std::int32_t c, std::string_view bytes) {
    const bool malformed = c < 0;
    if (malformed) c = 0xFFFD;  // not UTF-8: show the replacement character
    switch (c) {
      case '"': out += "\\\""; return;
      case '\\': out += "\\\\"; return;
      case '\n': out += "\\n"; return;
      case '\r': out += "\\r"; return;
      case '\t': out += "\\t"; return;
      case 0: out += "\\0"; return;
      default: break;
    }
    if (shown_escaped(c)) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
      out += hex;
    } else if (malformed) {
      out += replacement_character;
    } else {
      out += bytes;
    }
  });
  out += '"';
  return out;
}

std::size_t nesting_depth(const Json& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [current, depth] = pending.back();
    pending.pop_back();
    if (!current->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    if (deepest > max_nesting) return deepest;
    for (const Json& child : *current) pending.emplace_back(&child, depth + 1);
  }
  return deepest;
}

template <class Int>
Result<Int> integer_value(const Json& value, std::string_view expected) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return static_cast<Int>(number);
    return std::unexpected(invalid_value(describe(value), expected));
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number >= static_cast<std::int64_t>(std::numeric_limits<Int>::min()) &&
        number <= static_cast<std::int64_t>(std::numeric_limits<Int>::max())) {
      return static_cast<Int>(number);
    }
    return std::unexpected(invalid_value(describe(value), expected));
  }
  return std::unexpected(invalid_type(describe(value), expected));
}

bool is_high_surrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The UTF-16 code unit written by the \uXXXX escape at `at`; -1 when there
// is no such escape there.
long escaped_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = at + 2; k < at + 6; ++k) {
    const char c = text[k];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// `text` with every string made well-formed, or nothing when it already is.
// A page's strings are UTF-16 and may hold a lone surrogate, which
// JSON.stringify writes as an escape ("\ud800") that no UTF-8 string can
// hold; bytes sent as a body may be any bytes. Both become U+FFFD, as the
// web platform does wherever it takes a string as a USVString, instead of
// failing the whole call. An escape keeps its length (\ufffd), so the
// parser's error positions still point into the page's own text.
std::optional<std::string> with_well_formed_strings(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  bool changed = false;
  const auto replace = [&](std::size_t from, std::size_t to, std::string_view with) {
    out.append(text.substr(copied, from - copied));
    out.append(with);
    copied = to;
    changed = true;
  };
  bool in_string = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (!in_string || c == '"') {
      if (c == '"') in_string = !in_string;
      ++i;
    } else if (c == '\\') {
      const long unit = escaped_unit(text, i);
      if (unit < 0) {
        i += 2;  // another escape, or a bad one the parser reports
      } else if (is_high_surrogate(unit) && is_low_surrogate(escaped_unit(text, i + 6))) {
        i += 12;
      } else {
        if (is_high_surrogate(unit) || is_low_surrogate(unit)) replace(i, i + 6, "\\ufffd");
        i += 6;
      }
    } else if (static_cast<unsigned char>(c) < 0x80) {
      ++i;
    } else {
      const auto [code_point, length] = support::decode_character(text, i);
      if (code_point < 0) replace(i, i + length, replacement_character);
      i += length;
    }
  }
  if (!changed) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

}  // namespace

Result<Json> parse(std::string_view text) {
  const std::optional<std::string> repaired = with_well_formed_strings(text);
  if (repaired) text = *repaired;
  Json root;
  BoundedBuilder builder(root);
  if (!Json::sax_parse(text, &builder, Json::input_format_t::json, /*strict=*/true)) {
    return std::unexpected(builder.error());
  }
  return root;
}

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + format_float(value.get<double>()) + "`";
    case Json::value_t::string:
      return "string " + debug_quoted(value.get_ref<const std::string&>());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
      return "byte array";
  }
  return "null";
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view field) { return "missing field `" + std::string(field) + "`"; }

std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected) {
  std::string out = "unknown variant `" + std::string(variant) + "`, ";
  if (expected.empty()) return out + "there are no variants";
  out += "expected ";
  auto ticked = [](std::string_view name) { return "`" + std::string(name) + "`"; };
  if (expected.size() == 1) return out + ticked(expected[0]);
  if (expected.size() == 2) return out + ticked(expected[0]) + " or " + ticked(expected[1]);
  out += "one of ";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (i > 0) out += ", ";
    out += ticked(expected[i]);
  }
  return out;
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

std::string missing_required_key(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

Result<std::string> string_value(const Json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(describe(value), "a string"));
  return value.get<std::string>();
}

Result<bool> boolean_value(const Json& value) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(describe(value), "a boolean"));
  return value.get<bool>();
}

Result<std::int32_t> i32_value(const Json& value) { return integer_value<std::int32_t>(value, "i32"); }

Result<std::uint8_t> u8_value(const Json& value) { return integer_value<std::uint8_t>(value, "u8"); }

Result<Json> any_value(const Json& value) {
  if (nesting_depth(value) > max_nesting) return std::unexpected(std::string(recursion_limit_exceeded));
  return value;
}

Result<std::map<std::string, Json>> map_of_any(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(describe(value), "a map"));
  std::map<std::string, Json> out;
  for (auto entry = value.begin(); entry != value.end(); ++entry) {
    auto element = any_value(entry.value());
    if (!element) return std::unexpected(std::move(element.error()));
    out.emplace(entry.key(), std::move(*element));
  }
  return out;
}

namespace detail {

std::string struct_expectation(std::string_view name) { return "struct " + std::string(name); }

std::string positional_expectation(std::string_view name, std::size_t fields) {
  return "struct " + std::string(name) + " with " + std::to_string(fields) + " elements";
}

Result<std::pair<std::size_t, const Json*>> select_form(std::span<const std::string_view> names,
                                                        const Json& value) {
  std::string_view key;
  const Json* body = nullptr;
  if (value.is_object()) {
    if (value.size() != 1) return std::unexpected(invalid_value("map", "map with a single key"));
    key = value.begin().key();
    body = &value.begin().value();
  } else if (value.is_string()) {
    key = value.get_ref<const std::string&>();
  } else {
    return std::unexpected(invalid_type(describe(value), "string or map"));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == key) return std::pair{i, body};
  }
  return std::unexpected(unknown_variant(key, names));
}

std::string body_not_an_object(const Json* body) {
  return invalid_type(body == nullptr ? "unit variant" : describe(*body), "struct variant");
}

}  // namespace detail
}  // namespace veltrano::json_decode
