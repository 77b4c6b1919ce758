/*
 * Settles an application identifier at most once and hands out copies of it under a lock.
 */
#include "notifications/sender_identity.h"

namespace veltrano::notifications {

bool SenderIdentity::set(std::string_view identifier) {
  bool settled = false;
  std::call_once(once_, [&] {
    // A normal return uses up once_ as well, so an identifier that is not installed blocks later
    // ones too.
    if (!is_installed_(identifier)) return;
    std::lock_guard lock(mutex_);
    application_ = std::string(identifier);
    settled = true;
  });
  return settled;
}

std::optional<std::string> SenderIdentity::application() const {
  std::lock_guard lock(mutex_);
  return application_;
}

}  // namespace veltrano::notifications
