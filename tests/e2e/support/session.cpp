/*
 * Tells the session kind from environment variables and finds client requests by plain text search
 * in a protocol log.
 */
#include "e2e/support/session.h"

#include <cstdlib>
#include <string_view>

namespace veltrano::e2e {

bool wayland_session() {
  const char* backend = std::getenv("GDK_BACKEND");
  const char* display = std::getenv("WAYLAND_DISPLAY");
  // The match is exact: a list such as "wayland,x11" gives false.
  return backend != nullptr && std::string_view(backend) == "wayland" && display != nullptr && *display != '\0';
}

// Lines look like "[1234567.890]  -> xdg_activation_v1@27.activate("token", wl_surface@19)".
bool activated_with_token(const std::string& protocol_log, const std::string& token) {
  // The quotes around the token keep "ab" from matching "abc".
  return protocol_log.find("xdg_activation_v1@") != std::string::npos &&
         protocol_log.find(".activate(\"" + token + "\"") != std::string::npos;
}

bool set_app_id(const std::string& protocol_log, const std::string& app_id) {
  return protocol_log.find(".set_app_id(\"" + app_id + "\")") != std::string::npos;
}

}  // namespace veltrano::e2e
