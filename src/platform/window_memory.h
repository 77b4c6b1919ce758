#pragma once
// A window that comes back as the user left it: the platform reports what
// it stored and what the window is now; the shell decides what to restore
// and what to keep. Sizes and positions are logical points.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veltrano::platform {

// A monitor's work area: the part windows may use (no panels, no docks).
struct ScreenArea {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

// The window as it last settled.
struct WindowSnapshot {
  int width = 0, height = 0;  // its size while neither maximised nor full screen
  std::optional<int> x, y;    // its frame's place, where the platform knows it
  bool maximized = false;
  bool fullscreen = false;
  double zoom = 1.0;          // the web view's zoom level
};

// How the window opens.
struct WindowPlacement {
  int width = 0, height = 0;
  std::optional<int> x, y;  // none: centred
  bool maximized = false;
  bool fullscreen = false;
  double zoom = 1.0;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// The values of the state file, as text, by key.
using StoredValues = std::map<std::string, std::string>;

// What the platform found where the state is kept.
struct StoredState {
  enum class Kind { missing, unreadable, read };
  Kind kind = Kind::missing;
  std::string location;  // the file, for messages
  std::string problem;   // unreadable: why
  StoredValues values;   // read: its values
};

struct WindowMemory {
  // Where the state lives: a folder of this name in the user's state folder,
  // and a file in it.
  std::string folder_name;
  std::string file_name;
  // The placement for what was stored, the monitors there are now, and
  // whether the platform may place windows at all (Wayland does not).
  std::function<WindowPlacement(const StoredState&, const std::vector<ScreenArea>& monitors, bool can_place)> restore;
  // What to store for a settled window.
  std::function<StoredValues(const WindowSnapshot&)> remember;
  // The state could not be kept (the file cannot be written): why.
  std::function<void(const std::string& problem)> not_kept;

  explicit operator bool() const { return static_cast<bool>(restore); }
};

}  // namespace veltrano::platform
