#pragma once
// The scope of the opener's page commands: which addresses and paths they
// may open, and with which applications. Entries come with the command's
// grant and with the opener's global grant; deny entries are checked first.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "opener/opener_error.h"

namespace veltrano::opener {

// Which applications an entry admits. Absent: only the default handler
// (no application named). true: any application, or none named; false:
// nothing at all. A text: exactly that application name.
using ApplicationRule = std::variant<bool, std::string>;

struct ScopeEntry {
  enum class Target { address, path };

  Target target;
  // A wildcard pattern over the whole address or path text; "*" runs
  // across "/" as well.
  std::string pattern;
  std::optional<ApplicationRule> application;

  friend bool operator==(const ScopeEntry&, const ScopeEntry&) = default;
};

struct Scope {
  std::vector<ScopeEntry> allow;
  std::vector<ScopeEntry> deny;
};

// Whether `entry` covers opening `text` (an address or a path, as `target`
// says) with `application`. An address entry never covers a path, nor a
// path entry an address.
bool entry_matches(const ScopeEntry& entry, ScopeEntry::Target target, std::string_view text,
                   std::optional<std::string_view> application);

// Deny first: any matching deny entry refuses. Otherwise at least one allow
// entry must match. Refusals are forbidden url errors carrying the address
// and the application.
std::expected<void, OpenerError> check_url_scope(const Scope& scope, std::string_view address,
                                                 std::optional<std::string_view> application);

// The same for paths, refusing with forbidden path errors.
// NOTE: a path with a ".." component is refused whatever the entries say: a
// pattern such as "/home/me/Downloads/*" would otherwise admit
// "/home/me/Downloads/../.ssh/id_rsa" and open a file outside the folder.
std::expected<void, OpenerError> check_path_scope(const Scope& scope, std::string_view path,
                                                  std::optional<std::string_view> application);

}  // namespace veltrano::opener
