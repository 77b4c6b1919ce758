#pragma once
// Which application the shell's notifications are attributed to. Settled by
// the first request and never again, even when requests race: the configured
// identifier when an application is installed under it, otherwise none (the
// notifications then go out without naming an application).
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace veltrano::notifications {

// Whether an application is installed under an identifier.
using ApplicationLookup = std::function<bool(std::string_view identifier)>;

class SenderIdentity {
 public:
  explicit SenderIdentity(ApplicationLookup is_installed) : is_installed_(std::move(is_installed)) {}

  // True only for the request that settled the identity on `identifier`;
  // false for every later request and when no application is installed
  // under it. Racing requests wait until the first has settled it.
  bool set(std::string_view identifier);

  // The application notifications are attributed to: none before the first
  // request and when that request found no application.
  std::optional<std::string> application() const;

 private:
  ApplicationLookup is_installed_;
  std::once_flag once_;
  mutable std::mutex mutex_;
  std::optional<std::string> application_;
};

}  // namespace veltrano::notifications
