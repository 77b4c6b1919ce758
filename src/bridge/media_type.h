#pragma once
// Media types ("application/json; charset=utf-8") read by the MIME type
// parsing rules of the WHATWG MIME Sniffing standard.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrano::bridge {

struct MediaType {
  std::string type;     // lower case
  std::string subtype;  // lower case
  std::vector<std::pair<std::string, std::string>> parameters;  // names lower case, in order

  std::string essence() const { return type + "/" + subtype; }
  // The standard serialisation: essence, then ";name=value" per parameter,
  // values quoted where they need to be.
  std::string serialise() const;
};

// Nothing when the text is not a media type (no "/", an empty or non-token
// type or subtype).
std::optional<MediaType> parse_media_type(std::string_view text);

}  // namespace veltrano::bridge
