#pragma once
// The home server's TLS identity: a fresh self-signed certificate for the
// home domain and every name under it, made for one run.
#include <gio/gio.h>

#include <expected>
#include <string>

#include "platform/freedesktop/glib_ptr.h"

namespace veltrano::tools {

// Made with the `openssl` command; the key lives on disk only until it is
// loaded.
std::expected<platform::GObjectPtr<GTlsCertificate>, std::string> make_throwaway_certificate(
    const std::string& domain);

}  // namespace veltrano::tools
