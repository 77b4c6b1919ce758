#pragma once
// What the "notify" command hands to desktop delivery: built fresh for each
// call and owned by the delivery from then on.
#include <optional>
#include <string>

namespace veltrano::notifications {

struct DesktopNotification {
  std::string identifier;  // the configured application identifier
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<std::string> icon;  // carried along, never displayed
  std::optional<std::string> sound;

  friend bool operator==(const DesktopNotification&, const DesktopNotification&) = default;
};

}  // namespace veltrano::notifications
