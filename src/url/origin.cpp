// The origin of a URL, serialised: "scheme://host[:port]" for the schemes
// with tuple origins, "null" for opaque ones.
#include "url/url.h"

namespace veltrano::url {

std::string Url::origin() const {
  switch (scheme_kind_) {
    case SchemeKind::http:
    case SchemeKind::https:
    case SchemeKind::ws:
    case SchemeKind::wss:
    case SchemeKind::ftp: {
      std::string origin(scheme());
      origin.append("://");
      origin.append(href_view().substr(host_begin_, path_begin_ - host_begin_));
      return origin;
    }
    case SchemeKind::file:
      // Left to implementations; an opaque origin is the safe answer.
      return "null";
    case SchemeKind::other:
      break;
  }
  if (scheme() == "blob") {
    // A blob URL's origin is that of the URL in its path, for http(s) ones.
    const auto inner = parse(pathname_view());
    if (inner && (inner->scheme_kind_ == SchemeKind::http || inner->scheme_kind_ == SchemeKind::https))
      return inner->origin();
  }
  return "null";
}

}  // namespace veltrano::url
