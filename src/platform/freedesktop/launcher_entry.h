#pragma once
// The count on the application's launcher icon, as docks read it: the
// com.canonical.Unity.LauncherEntry "Update" signal on the session bus,
// addressed to the application by its desktop entry. GIO only.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace veltrano::platform::freedesktop {

inline constexpr std::string_view launcher_entry_interface = "com.canonical.Unity.LauncherEntry";
inline constexpr std::string_view launcher_entry_update = "Update";
// Any path will do: docks listen to the signal from every object.
inline constexpr std::string_view launcher_entry_path = "/com/veltrano/LauncherEntry";

// What one Update says.
struct LauncherUpdate {
  std::string app_uri;  // "application://<identifier>.desktop"
  std::int64_t count = 0;
  bool count_visible = false;

  friend bool operator==(const LauncherUpdate&, const LauncherUpdate&) = default;
};

// The update that shows `count` for the application `identifier`; none or 0
// shows no number (docks have no mark without one).
LauncherUpdate launcher_update(std::string_view identifier, std::optional<std::uint64_t> count);

// Sends updates for one application, and takes its count away when it goes
// (the process ends) if it had shown one. Safe on any thread.
class LauncherEntry {
 public:
  explicit LauncherEntry(std::string identifier);
  ~LauncherEntry();
  LauncherEntry(const LauncherEntry&) = delete;
  LauncherEntry& operator=(const LauncherEntry&) = delete;

  void show(std::optional<std::uint64_t> count);

 private:
  void send(const LauncherUpdate& update);

  std::string identifier_;
  std::mutex mutex_;
  bool shown_ = false;  // a count is on the icon now
};

}  // namespace veltrano::platform::freedesktop
