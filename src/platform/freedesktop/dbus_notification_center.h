#pragma once
// The notification centre on a freedesktop desktop: the
// org.freedesktop.Notifications service on the session bus, reached with
// GIO alone (no GTK).
//
//   deliver          -> Notify to the server that owns the name; the reply is
//                       "delivered"
//   ActivationToken, then ActionInvoked "default" (a click)
//                    -> the application's window is presented with the
//                       token, and "activated"
//   NotificationClosed, reason 2 (closed by the user) -> "dismissed"
//   remove_delivered -> CloseNotification
//
// The server's capabilities decide whether the body is escaped, so they are
// asked once per server and Notify goes to the unique name that answered,
// never to whichever server owns the service at that moment
// (notification_server.h). A notification whose server has gone is sent
// again, once, to the new owner.
//
// Every D-Bus exchange runs on a thread of the centre's own with its own
// main context, so it depends neither on the GTK main loop nor on the
// threads that deliver. The bus is connected on first use, on a connection
// of the centre's own; while there is none, notifications are dropped
// silently.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/freedesktop/glib_ptr.h"
#include "platform/freedesktop/glib_thread.h"
#include "platform/freedesktop/notification_server.h"
#include "platform/notification_center.h"

namespace veltrano::platform::freedesktop {

struct DbusCenterOptions {
  std::string app_name;                     // sent as the application name
  std::optional<std::string> bus_address;  // none: this session's bus
  // Called on the centre's thread when the user clicks one of the shell's
  // notifications, with the activation token the server sent for the click
  // ("" when it sent none): brings the application's window back. May be
  // empty.
  std::function<void(std::string activation_token)> present_window;
  // Called on the delivering thread for each notification handed to the
  // centre: draws the user's eye to the window. May be empty.
  std::function<void()> on_deliver;
};

class DbusNotificationCenter final : public platform::NotificationCenter {
 public:
  explicit DbusNotificationCenter(DbusCenterOptions options);
  // Lets the exchanges in progress end (they are cancelled) and stops the
  // centre's thread.
  ~DbusNotificationCenter() override;
  DbusNotificationCenter(const DbusNotificationCenter&) = delete;
  DbusNotificationCenter& operator=(const DbusNotificationCenter&) = delete;

  void set_delegate(platform::DeliveryDelegate* delegate) override;
  void deliver(platform::PostedNotification notification) override;
  void remove_delivered(const support::Uuid& identifier) override;

 private:
  struct Delivery;

  // All on the centre's thread.
  void start_delivery(std::unique_ptr<Delivery> delivery);
  static void on_capabilities(GObject* source, GAsyncResult* result, gpointer lookup);
  static void on_notify_reply(GObject* source, GAsyncResult* result, gpointer delivery);
  static void on_signal(GDBusConnection* connection, const gchar* sender, const gchar* path, const gchar* interface,
                        const gchar* signal, GVariant* parameters, gpointer self);
  static void on_owner_changed(GDBusConnection* connection, const gchar* sender, const gchar* path,
                               const gchar* interface, const gchar* signal, GVariant* parameters, gpointer self);
  void quit_when_idle();
  GDBusConnection* connection();
  void dispatch(std::unique_ptr<Delivery> delivery);
  void ask_capabilities(GDBusConnection* connection);
  void send_notify(GDBusConnection* connection, std::unique_ptr<Delivery> delivery, const NotificationServer& server);
  void finish(std::unique_ptr<Delivery> delivery);
  void activation_token(std::uint32_t server_id, const std::string& token);
  void action_invoked(std::uint32_t server_id, const std::string& action);
  void notification_closed(std::uint32_t server_id, std::uint32_t reason);
  std::optional<support::Uuid> forget(std::uint32_t server_id);
  std::optional<support::Uuid> shown_identifier(std::uint32_t server_id);

  // Calls `message` on the delegate, if there is one, while set_delegate
  // waits.
  template <class Message>
  void tell_delegate(Message message);

  const DbusCenterOptions options_;
  GObjectPtr<GCancellable> cancellable_;

  // The centre's thread only.
  GObjectPtr<GDBusConnection> connection_;
  DbusSignalSubscription subscription_;
  DbusSignalSubscription owner_subscription_;
  NotificationServerCache servers_;
  // Deliveries waiting for the one capability lookup in flight.
  std::vector<std::unique_ptr<Delivery>> waiting_;
  bool asking_ = false;
  // Activation tokens of clicks whose action has not arrived yet.
  std::map<std::uint32_t, std::string> tokens_;
  int in_flight_ = 0;
  bool stopping_ = false;

  std::mutex delegate_mutex_;
  platform::DeliveryDelegate* delegate_ = nullptr;

  // Notifications the server has taken and not yet closed.
  std::mutex shown_mutex_;
  std::map<std::uint32_t, support::Uuid> shown_;
  GDBusConnection* shown_connection_ = nullptr;  // for CloseNotification from any thread

  // Last: it stops first, before anything its tasks use goes away.
  GlibThread thread_;
};

}  // namespace veltrano::platform::freedesktop
