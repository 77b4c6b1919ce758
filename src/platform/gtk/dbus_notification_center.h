#pragma once
// The notification centre on a freedesktop desktop: the
// org.freedesktop.Notifications service on the session bus, reached with
// GIO alone (no GTK).
//
//   deliver          -> GetCapabilities, then Notify; the reply is "delivered"
//   ActionInvoked    -> "activated" for the "default" action (a click)
//   NotificationClosed, reason 2 (closed by the user) -> "dismissed"
//   remove_delivered -> CloseNotification
//
// Every D-Bus exchange runs on a thread of the centre's own with its own
// main context, so it depends neither on the GTK main loop nor on the
// threads that deliver. The bus is connected on first use; while there is
// none, notifications are dropped silently.
#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/notification_center.h"
#include "platform/gtk/glib_ptr.h"

namespace veltrano::platform::gtk {

struct DbusCenterOptions {
  std::string app_name;                     // sent as the application name
  std::optional<std::string> bus_address;  // none: this session's bus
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
  void deliver(const platform::PostedNotification& notification) override;
  void remove_delivered(const support::Uuid& identifier) override;

 private:
  struct Delivery;

  // All on the centre's thread.
  static gboolean start_delivery(gpointer delivery);
  static void on_capabilities(GObject* source, GAsyncResult* result, gpointer delivery);
  static void on_notify_reply(GObject* source, GAsyncResult* result, gpointer delivery);
  static void on_signal(GDBusConnection* connection, const gchar* sender, const gchar* path, const gchar* interface,
                        const gchar* signal, GVariant* parameters, gpointer self);
  static gboolean quit_when_idle(gpointer self);
  GDBusConnection* connection();
  void finish(std::unique_ptr<Delivery> delivery);
  void action_invoked(std::uint32_t server_id, const std::string& action);
  void notification_closed(std::uint32_t server_id, std::uint32_t reason);
  std::optional<support::Uuid> forget(std::uint32_t server_id);

  // Calls `message` on the delegate, if there is one, while set_delegate
  // waits.
  template <class Message>
  void tell_delegate(Message message);

  const DbusCenterOptions options_;
  GMainContextPtr context_;
  GMainLoopPtr loop_;
  GObjectPtr<GCancellable> cancellable_;
  std::thread thread_;

  // The centre's thread only.
  GObjectPtr<GDBusConnection> connection_;
  DbusSignalSubscription subscription_;
  int in_flight_ = 0;
  bool stopping_ = false;

  std::mutex delegate_mutex_;
  platform::DeliveryDelegate* delegate_ = nullptr;

  // Notifications the server has taken and not yet closed.
  std::mutex shown_mutex_;
  std::map<std::uint32_t, support::Uuid> shown_;
  GDBusConnection* shown_connection_ = nullptr;  // for CloseNotification from any thread
};

}  // namespace veltrano::platform::gtk
