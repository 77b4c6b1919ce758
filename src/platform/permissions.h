#pragma once
// What a page may ask the user for (camera, location, ...), as neutral
// values: the platform turns its engine's requests into these, asks the
// shell's hooks, and shows the question in the window when told to.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace veltrano::platform {

enum class Permission : std::uint8_t {
  camera,
  microphone,
  screen,        // sharing the screen or a window
  location,
  clipboard,     // reading it
  pointer_lock,
  website_data,  // a site's own cookies and storage where it is embedded
  device_info,   // the names of the cameras and microphones
};

// A few permissions asked for at once (getUserMedia asks for camera and
// microphone together).
class PermissionSet {
 public:
  constexpr PermissionSet() = default;
  constexpr PermissionSet(std::initializer_list<Permission> kinds) {
    for (Permission kind : kinds) add(kind);
  }
  constexpr void add(Permission kind) { bits_ |= bit(kind); }
  constexpr bool has(Permission kind) const { return (bits_ & bit(kind)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  friend constexpr bool operator==(PermissionSet, PermissionSet) = default;

 private:
  static constexpr std::uint16_t bit(Permission kind) { return std::uint16_t(1u << static_cast<unsigned>(kind)); }
  std::uint16_t bits_ = 0;
};

// One request of the page, as the platform saw it.
struct PermissionRequest {
  PermissionSet kinds;
  std::string page_address;  // the main frame's address when it came
  // The site that asked, when the engine names one apart from the page
  // (a frame asking for its website data).
  std::optional<std::string> requesting_site;
};

struct PermissionVerdict {
  enum class Action { allow, block, ask };
  Action action = Action::block;
  // With ask: what the user is asked about (those not answered before) and
  // the question, one sentence.
  PermissionSet asked;
  std::string question;

  friend bool operator==(const PermissionVerdict&, const PermissionVerdict&) = default;
};

// What navigator.permissions.query reports.
enum class PermissionState { granted, denied, prompt };

struct PermissionHooks {
  // Decides a request: at once, or by asking the user.
  std::function<PermissionVerdict(const PermissionRequest&)> decide;
  // The user's answer to a question about `asked`.
  std::function<void(PermissionSet asked, bool allowed)> answered;
  // The state of a permission by its web name ("camera", "geolocation") for
  // a page of `origin`; nothing when the shell has no opinion.
  std::function<std::optional<PermissionState>(std::string_view name, std::string_view origin)> query;
  // The question's two buttons.
  std::string block_label, allow_label;
};

}  // namespace veltrano::platform
