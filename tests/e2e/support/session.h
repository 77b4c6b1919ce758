#pragma once
// Which kind of desktop session the end-to-end tests run in: an X display
// (scripts/headless) or a Wayland compositor (scripts/wayland-session). The
// same tests run in both; where a session offers different means of
// observation (X tools, the Wayland protocol log), they choose here.
#include <string>

namespace veltrano::e2e {

// True under a Wayland compositor with GTK held to Wayland.
bool wayland_session();

// The client-side Wayland protocol log (WAYLAND_DEBUG=client) says that the
// client asked the compositor to activate a window with `token`.
bool activated_with_token(const std::string& protocol_log, const std::string& token);

// The log says the client named its windows' application `app_id`.
bool set_app_id(const std::string& protocol_log, const std::string& app_id);

}  // namespace veltrano::e2e
