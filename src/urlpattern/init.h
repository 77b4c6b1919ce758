#pragma once
// The dictionary form of a URL pattern or of a URL to match ({pathname:
// "/a", baseURL: "https://x"}): absent members stay absent, and processing
// fills them in from the base URL and canonicalises them.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "urlpattern/error.h"

namespace veltrano::urlpattern {

struct Init {
  std::optional<std::string> protocol;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;
  std::optional<std::string> hash;
  std::optional<std::string> base_url;

  friend bool operator==(const Init&, const Init&) = default;
};

// A pattern's members are pattern strings, kept as written; a URL's members
// are canonicalised as the URL parser would.
enum class InitType { kPattern, kUrl };

// Processes `init`. For a pattern, members neither given nor inherited stay
// absent; for a URL they are the empty string. A member the URL parser
// refuses (a URL's bad hostname, say) is a TypeError.
std::expected<Init, TypeError> process_init(const Init& init, InitType type);

}  // namespace veltrano::urlpattern
