#pragma once
// Looks at windows on the test display through the standard X tools.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltrano::e2e {

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// Waits until a visible window of process `pid` exists; its id, or nothing.
std::optional<std::string> find_window(pid_t pid, int timeout_seconds = 20);
// Every visible window of process `pid` at this moment, without waiting.
std::vector<std::string> visible_windows(pid_t pid);
std::string window_name(const std::string& id);
Geometry window_geometry(const std::string& id);  // inner size, root position
Geometry screen_geometry();
std::string window_property(const std::string& id, const std::string& property);
void resize_window(const std::string& id, int width, int height);
void close_window(const std::string& id);  // as its close button does
void send_keys(const std::string& id, const std::string& keys);
void minimize_window(const std::string& id);
// The window the window manager reports as active, as xdotool writes ids.
std::string active_window();
// True when the window is minimised (_NET_WM_STATE_HIDDEN).
bool is_minimized(const std::string& id);
// Gives the window the focus, as a click on it in the task bar does.
void activate_window(const std::string& id);
// True while the window carries the urgency hint (WM_HINTS).
bool wants_attention(const std::string& id);
// Polls `condition` until it holds or `timeout_seconds` pass; its last answer.
bool wait_for(const std::function<bool()>& condition, int timeout_seconds = 10);

}  // namespace veltrano::e2e
