#include "e2e/support/x11.h"

#include <cctype>
#include <chrono>
#include <regex>

#include "e2e/support/process.h"

namespace veltrano::e2e {
namespace {

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

int match_int(const std::string& text, const std::string& pattern, int group = 1) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern))) return -1;
  return std::stoi(m[group].str());
}

}  // namespace

std::optional<std::string> find_window(pid_t pid, int timeout_seconds) {
  // xdotool gives up with an X error when a window it is looking at vanishes
  // mid-search (toolkits make short-lived windows while starting), so ask
  // again until the window is there or the deadline passes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    auto id = trim(run_command({"/usr/bin/timeout", "2", "/usr/bin/xdotool", "search", "--sync", "--onlyvisible",
                                "--pid", std::to_string(pid)}));
    if (auto nl = id.find('\n'); nl != std::string::npos) id = id.substr(0, nl);
    if (!id.empty()) return id;
  }
  return std::nullopt;
}

std::vector<std::string> visible_windows(pid_t pid) {
  const std::string ids = run_command({"/usr/bin/timeout", "2", "/usr/bin/xdotool", "search", "--onlyvisible",
                                       "--pid", std::to_string(pid)});
  std::vector<std::string> found;
  std::size_t start = 0;
  for (std::size_t nl; (nl = ids.find('\n', start)) != std::string::npos; start = nl + 1) {
    if (nl > start) found.push_back(ids.substr(start, nl - start));
  }
  return found;
}

std::string window_name(const std::string& id) {
  return trim(run_command({"/usr/bin/xdotool", "getwindowname", id}));
}

Geometry window_geometry(const std::string& id) {
  auto out = run_command({"/usr/bin/xwininfo", "-id", id});
  return Geometry{match_int(out, "Absolute upper-left X: +(-?\\d+)"), match_int(out, "Absolute upper-left Y: +(-?\\d+)"),
                  match_int(out, "Width: (\\d+)"), match_int(out, "Height: (\\d+)")};
}

Geometry screen_geometry() {
  auto out = run_command({"/usr/bin/xwininfo", "-root"});
  return Geometry{0, 0, match_int(out, "Width: (\\d+)"), match_int(out, "Height: (\\d+)")};
}

std::string window_property(const std::string& id, const std::string& property) {
  return run_command({"/usr/bin/xprop", "-id", id, property});
}

void resize_window(const std::string& id, int width, int height) {
  run_command({"/usr/bin/xdotool", "windowsize", id, std::to_string(width), std::to_string(height)});
}

void close_window(const std::string& id) { run_command({"/usr/bin/wmctrl", "-i", "-c", id}); }

void send_keys(const std::string& id, const std::string& keys) {
  run_command({"/usr/bin/xdotool", "windowactivate", "--sync", id});
  run_command({"/usr/bin/xdotool", "key", "--clearmodifiers", "--window", id, keys});
}

void minimize_window(const std::string& id) { run_command({"/usr/bin/xdotool", "windowminimize", "--sync", id}); }

std::string active_window() { return trim(run_command({"/usr/bin/xdotool", "getactivewindow"})); }

bool is_minimized(const std::string& id) {
  return window_property(id, "_NET_WM_STATE").find("_NET_WM_STATE_HIDDEN") != std::string::npos;
}

void activate_window(const std::string& id) { run_command({"/usr/bin/xdotool", "windowactivate", "--sync", id}); }

bool wants_attention(const std::string& id) {
  // xprop spells the flag out ("window urgency hint is set" or similar
  // wording, depending on its version); the word is enough.
  const std::string hints = window_property(id, "WM_HINTS");
  std::string lower;
  for (char c : hints) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("urgen") != std::string::npos;
}

bool wait_for(const std::function<bool()>& condition, int timeout_seconds) {
  // X state changes arrive asynchronously and the tools have no wait of
  // their own for them; each check is itself a round trip to the server.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
  }
  return condition();
}

}  // namespace veltrano::e2e
