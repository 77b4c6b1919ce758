#pragma once
// Who is calling the bridge: local content (the shell's internal address or
// the front-end address), or a remote page with its address.
#include <span>
#include <string_view>

#include "url/url.h"

namespace veltrano::bridge {

// The shell's own address for local content.
inline constexpr std::string_view internal_address = "shell://localhost";

// Extra custom schemes registered by the shell, whose pages count as local.
// None in this shell.
inline constexpr std::span<const std::string_view> extra_local_schemes{};

struct CallerOrigin {
  enum class Kind { local, remote };
  Kind kind = Kind::remote;
  url::Url address;  // the caller's address, either way

  bool is_local() const { return kind == Kind::local; }
};

// Local when `caller` has the scheme and host of the internal address, the
// scheme, host and port of `frontend` (path, query and fragment aside), or
// one of the extra local schemes; remote otherwise.
CallerOrigin classify_caller(const url::Url& caller, const url::Url& frontend);

}  // namespace veltrano::bridge
