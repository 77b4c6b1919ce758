#pragma once
// Typed reading of JSON values, with the error texts a page receives when a
// command's arguments cannot be read.
//
// A record is described as data: a list of fields, each with its JSON name,
// whether it must be present, and the decoder of its type. The same
// description reads the record from an object (by name, unknown keys ignored)
// and from an array (by position). Forms of a tagged union ("an object with
// exactly one key naming the form") are described the same way.
//
// Messages follow one grammar, shared with the bridge:
//   invalid type: <found>, expected <what>      found: null, boolean `true`,
//   invalid value: <found>, expected <what>            integer `5`, floating
//   invalid length <n>, expected <what>                point `1.5`, string "x",
//   missing field `<name>`                             sequence, map
//   unknown variant `<name>`, expected one of `a`, `b`, `c`
//
// JSON library: nlohmann/json 3.11, chosen over RapidJSON and simdjson:
// - Payloads are bridge arguments of a few hundred bytes. The web view's own
//   round trip costs about half a millisecond per call, so the parse speed of
//   RapidJSON or simdjson would buy nothing measurable here.
// - Its values keep signed, unsigned and floating-point numbers apart, which
//   the "integer `5`" / "floating point `1.5`" texts and the i32 and u8 range
//   checks depend on; it validates UTF-8 and reports line and column.
// - Its SAX interface lets parse() below build the value itself and refuse
//   nesting deeper than max_nesting, so a hostile payload of 100000 nested
//   arrays is an error instead of a stack overflow in code that walks the
//   value later; its values are also destroyed without recursion.
//   RapidJSON has no nesting limit of its own and reports only an offset and
//   an error code; simdjson has a limit but a read-only document, so the
//   answers would still need a second library to be written.
// - Objects iterate in key order, so when several fields are wrong the one
//   reported is the same every time.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrano::json_decode {

using Json = nlohmann::json;
template <class T>
using Result = std::expected<T, std::string>;

// Arrays and objects nested deeper than this are refused by parse() and by
// any_value().
inline constexpr std::size_t max_nesting = 128;

// Parses one JSON text (RFC 8259, nothing after the value but whitespace).
// Inside strings, a lone surrogate escape ("\ud800", as JSON.stringify
// writes a lone surrogate) and bytes that are not UTF-8 read as U+FFFD
// instead of failing.
Result<Json> parse(std::string_view text);

// --- Message texts ---------------------------------------------------------

// How a value is named in a message: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"a\"", "sequence", "map".
std::string describe(const Json& value);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view field);
std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected);

// The text a page receives when argument `key` of `command` cannot be read.
std::string invalid_args(std::string_view key, std::string_view command, std::string_view detail);
// The detail when the argument object has no `key` at all.
std::string missing_required_key(std::string_view command, std::string_view key);

// --- Decoders of single values ---------------------------------------------

Result<std::string> string_value(const Json& value);   // expects "a string"
Result<bool> boolean_value(const Json& value);         // expects "a boolean"
Result<std::int32_t> i32_value(const Json& value);     // expects "i32"
Result<std::uint8_t> u8_value(const Json& value);      // expects "u8"
// Any JSON value no deeper than max_nesting, copied as it is.
Result<Json> any_value(const Json& value);
// An object of any values, keyed by its names; expects "a map".
Result<std::map<std::string, Json>> map_of_any(const Json& value);

// An array whose every element `decode` reads; expects "a sequence".
template <class Decode>
auto sequence_of(Decode decode) {
  using Element = typename std::invoke_result_t<Decode, const Json&>::value_type;
  return [decode](const Json& value) -> Result<std::vector<Element>> {
    if (!value.is_array()) return std::unexpected(invalid_type(describe(value), "a sequence"));
    std::vector<Element> out;
    out.reserve(value.size());
    for (const Json& element : value) {
      auto decoded = decode(element);
      if (!decoded) return std::unexpected(std::move(decoded.error()));
      out.push_back(std::move(*decoded));
    }
    return out;
  };
}

// --- Records ---------------------------------------------------------------

// What happens when a field's key is absent from an object:
//   required  -> "missing field `name`"
//   optional  -> the member (a std::optional) stays empty; null means absent
//   defaulted -> the member keeps its default (or gets `fill` when given)
enum class Presence { required, optional, defaulted };

template <class Record>
struct Field {
  std::string_view name;
  Presence presence = Presence::required;
  // Reads `value` into its member of `into`.
  std::function<Result<void>(const Json& value, Record& into)> read;
  // For a defaulted field whose default is not a constant (may be empty).
  std::function<void(Record&)> fill;
};

template <class Record>
struct RecordSpec {
  std::string_view name;                // "NotificationData"
  std::vector<Field<Record>> fields;    // in positional order
  std::size_t min_positional = 0;       // elements an array form must hold
};

namespace detail {
template <class Record, class Member, class Decode>
std::function<Result<void>(const Json&, Record&)> store(Member Record::*member, Decode decode) {
  return [member, decode](const Json& value, Record& into) -> Result<void> {
    auto decoded = decode(value);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    into.*member = std::move(*decoded);
    return {};
  };
}
std::string struct_expectation(std::string_view name);
std::string positional_expectation(std::string_view name, std::size_t fields);
}  // namespace detail

template <class Record, class Member, class Decode>
Field<Record> required_field(std::string_view name, Member Record::*member, Decode decode) {
  return {name, Presence::required, detail::store(member, decode), {}};
}

template <class Record, class Member, class Decode>
Field<Record> optional_field(std::string_view name, std::optional<Member> Record::*member, Decode decode) {
  auto read = [member, decode](const Json& value, Record& into) -> Result<void> {
    if (value.is_null()) {
      (into.*member).reset();
      return {};
    }
    auto decoded = decode(value);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    into.*member = std::move(*decoded);
    return {};
  };
  return {name, Presence::optional, read, {}};
}

template <class Record, class Member, class Decode>
Field<Record> defaulted_field(std::string_view name, Member Record::*member, Decode decode,
                              std::function<Member()> make_default = {}) {
  std::function<void(Record&)> fill;
  if (make_default) fill = [member, make_default](Record& into) { into.*member = make_default(); };
  return {name, Presence::defaulted, detail::store(member, decode), fill};
}

namespace detail {
template <class Record>
Result<Record> read_object(const RecordSpec<Record>& spec, const Json& object) {
  Record record{};
  std::vector<bool> seen(spec.fields.size(), false);
  for (auto entry = object.begin(); entry != object.end(); ++entry) {
    for (std::size_t i = 0; i < spec.fields.size(); ++i) {
      if (spec.fields[i].name != entry.key()) continue;
      if (auto read = spec.fields[i].read(entry.value(), record); !read) return std::unexpected(std::move(read.error()));
      seen[i] = true;
      break;
    }
  }
  for (std::size_t i = 0; i < spec.fields.size(); ++i) {
    if (seen[i]) continue;
    const Field<Record>& field = spec.fields[i];
    if (field.presence == Presence::required) return std::unexpected(missing_field(field.name));
    if (field.fill) field.fill(record);
  }
  return record;
}

template <class Record>
Result<Record> read_array(const RecordSpec<Record>& spec, const Json& array) {
  Record record{};
  const std::size_t length = array.size();
  for (std::size_t i = 0; i < spec.fields.size(); ++i) {
    const Field<Record>& field = spec.fields[i];
    if (i < length) {
      if (auto read = field.read(array[i], record); !read) return std::unexpected(std::move(read.error()));
    } else if (i < spec.min_positional) {
      return std::unexpected(invalid_length(length, positional_expectation(spec.name, spec.fields.size())));
    } else if (field.fill) {
      field.fill(record);
    }
  }
  if (length > spec.fields.size()) return std::unexpected(invalid_length(length, "fewer elements in array"));
  return record;
}
}  // namespace detail

// Reads a record from an object, or from an array in field order.
template <class Record>
Result<Record> decode_record(const RecordSpec<Record>& spec, const Json& value) {
  if (value.is_object()) return detail::read_object(spec, value);
  if (value.is_array()) return detail::read_array(spec, value);
  return std::unexpected(invalid_type(describe(value), detail::struct_expectation(spec.name)));
}

// --- Tagged forms ----------------------------------------------------------

// One form of a tagged union whose body is a record: {"<name>": {...}}.
template <class T>
struct Form {
  std::string_view name;
  std::function<Result<T>(const Json& body)> decode;
};

namespace detail {
// Which form `value` names, and its body (null for a bare form name, which
// has no body).
Result<std::pair<std::size_t, const Json*>> select_form(std::span<const std::string_view> names,
                                                        const Json& value);
std::string body_not_an_object(const Json* body);
}  // namespace detail

// Reads a tagged union: an object with exactly one key naming one of `forms`,
// whose value is an object of that form's fields.
template <class T>
Result<T> decode_tagged(std::span<const Form<T>> forms, const Json& value) {
  std::vector<std::string_view> names;
  names.reserve(forms.size());
  for (const Form<T>& form : forms) names.push_back(form.name);
  auto selected = detail::select_form(names, value);
  if (!selected) return std::unexpected(std::move(selected.error()));
  const auto [index, body] = *selected;
  if (body == nullptr || !body->is_object()) return std::unexpected(detail::body_not_an_object(body));
  return forms[index].decode(*body);
}

// Reads the body of a form (an object; unknown keys ignored).
template <class Record>
Result<Record> decode_form_body(const RecordSpec<Record>& spec, const Json& object) {
  return detail::read_object(spec, object);
}

// --- Command arguments -----------------------------------------------------

// Reads argument `key` of `command` from the argument object `body` with
// `decode`; every failure comes back as the full invalid-args text.
template <class Decode>
auto command_argument(const Json& body, std::string_view command, std::string_view key, Decode decode)
    -> std::invoke_result_t<Decode, const Json&> {
  const Json* argument = nullptr;
  if (body.is_object()) {
    if (auto found = body.find(key); found != body.end()) argument = &*found;
  }
  if (argument == nullptr) return std::unexpected(invalid_args(key, command, missing_required_key(command, key)));
  auto decoded = decode(*argument);
  if (!decoded) return std::unexpected(invalid_args(key, command, decoded.error()));
  return decoded;
}

}  // namespace veltrano::json_decode
