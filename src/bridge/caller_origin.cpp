/*
 * Sorts a caller into local or remote by comparing parsed URL parts, so a path or query never
 * changes the answer.
 */
#include "bridge/caller_origin.h"

#include <algorithm>

namespace veltrano::bridge {
namespace {

bool same_scheme_and_host(const url::Url& a, const url::Url& b) {
  return a.scheme() == b.scheme() && a.has_host() == b.has_host() && a.hostname_view() == b.hostname_view();
}

const url::Url& internal_url() {
  static const url::Url parsed = *url::parse(internal_address);
  return parsed;
}

}  // namespace

CallerOrigin classify_caller(const url::Url& caller, const url::Url& frontend) {
  // Only the front-end test compares ports: with a front end on port 5000, the same host on port
  // 5001 fails it.
  const bool local =
      same_scheme_and_host(caller, internal_url()) ||
      (same_scheme_and_host(caller, frontend) && caller.port_number() == frontend.port_number()) ||
      std::ranges::find(extra_local_schemes, caller.scheme()) != extra_local_schemes.end();
  return {local ? CallerOrigin::Kind::local : CallerOrigin::Kind::remote, caller};
}

}  // namespace veltrano::bridge
