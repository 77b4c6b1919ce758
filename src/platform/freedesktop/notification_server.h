#pragma once
// Which server takes the centre's notifications, and whether it reads
// markup in the body: asked once per server with GetCapabilities and kept
// for the unique bus name that answered, so Notify always goes to the
// server whose answer shaped the body. The rule, as a value with no D-Bus in
// it:
// - an owner change of the service forgets the server; the change is noted,
//   because it may arrive while a question is out;
// - an answer is kept only when it comes from the owner announced last (or
//   when no change has been seen on this connection): the bus sends owner
//   changes and replies in the order they happened, so an answer from
//   another name means its server lost the service while answering;
// - a Notify that finds no one at the cached name forgets it;
// - a new connection knows nothing.
#include <optional>
#include <string>
#include <string_view>

namespace veltrano::platform::freedesktop {

struct NotificationServer {
  std::string unique_name;
  bool reads_markup = true;

  friend bool operator==(const NotificationServer&, const NotificationServer&) = default;
};

class NotificationServerCache {
 public:
  // The server to send to without asking, if one is known.
  const std::optional<NotificationServer>& known() const { return server_; }

  void owner_changed(std::string new_owner) {
    announced_owner_ = std::move(new_owner);
    server_.reset();
  }
  void answered(const NotificationServer& server) {
    if (!announced_owner_ || *announced_owner_ == server.unique_name) server_ = server;
  }
  void gone(std::string_view destination) {
    if (server_ && server_->unique_name == destination) server_.reset();
  }
  void reconnected() { *this = NotificationServerCache{}; }

 private:
  std::optional<NotificationServer> server_;
  // The service's owner as the latest change said ("" for none); unset until
  // the first change seen on this connection.
  std::optional<std::string> announced_owner_;
};

}  // namespace veltrano::platform::freedesktop
