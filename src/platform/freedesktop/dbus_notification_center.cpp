#include "platform/freedesktop/dbus_notification_center.h"

#include <string_view>

#include "platform/freedesktop/freedesktop_notification.h"

namespace veltrano::platform::freedesktop {
namespace {

namespace dbus {
constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* path = "/org/freedesktop/Notifications";
constexpr const char* interface = "org.freedesktop.Notifications";
constexpr const char* notify = "Notify";
constexpr const char* get_capabilities = "GetCapabilities";
constexpr const char* close_notification = "CloseNotification";
constexpr const char* action_invoked = "ActionInvoked";
constexpr const char* activation_token = "ActivationToken";
constexpr const char* notification_closed = "NotificationClosed";
constexpr int call_timeout_ms = 2000;
constexpr std::uint32_t closed_by_user = 2;
}  // namespace dbus

namespace bus {
constexpr const char* service = "org.freedesktop.DBus";
constexpr const char* path = "/org/freedesktop/DBus";
constexpr const char* interface = "org.freedesktop.DBus";
constexpr const char* name_owner_changed = "NameOwnerChanged";
}  // namespace bus

// The end of an asynchronous call: its reply, or the error it failed with.
struct CallOutcome {
  GVariantPtr reply;
  GErrorPtr error;
  bool cancelled() const { return error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED); }
  // Nobody owns the name called (the service's, or a server's unique name
  // that has gone): every call to it fails the same way.
  bool no_server() const {
    return error && (g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                     g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER));
  }
};

CallOutcome finish_call(GObject* source, GAsyncResult* result) {
  GErrorPtr error;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, out_ptr(error)));
  return {std::move(reply), std::move(error)};
}

// Whether a GetCapabilities reply lists body markup. When the server does
// not say, the body is treated as markup it would read: escaped text shows a
// few entities at worst, unescaped text could carry links.
bool reads_body_markup(GVariant* reply) {
  if (reply == nullptr || !g_variant_is_of_type(reply, G_VARIANT_TYPE("(as)"))) return true;
  GVariantPtr list(g_variant_get_child_value(reply, 0));
  GVariantIter capabilities;
  g_variant_iter_init(&capabilities, list.get());
  const gchar* capability = nullptr;
  while (g_variant_iter_next(&capabilities, "&s", &capability)) {
    if (freedesktop::body_markup_capability == capability) return true;
  }
  return false;
}

// D-Bus strings must be UTF-8 without NUL; page texts are UTF-8 already,
// this only guarantees it.
GCharPtr valid_utf8(const std::string& text) {
  return GCharPtr(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
}

GVariant* notify_parameters(const freedesktop::FreedesktopNotification& n) {
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  for (const std::string& action : n.actions) g_variant_builder_add(&actions, "s", valid_utf8(action).get());

  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  for (const auto& [name, value] : n.hints) {
    GVariant* variant = std::holds_alternative<bool>(value)
                            ? g_variant_new_boolean(std::get<bool>(value))
                            : g_variant_new_string(valid_utf8(std::get<std::string>(value)).get());
    g_variant_builder_add(&hints, "{sv}", valid_utf8(name).get(), variant);
  }

  return g_variant_new("(susssasa{sv}i)", valid_utf8(n.app_name).get(), n.replaces_id,
                       valid_utf8(n.app_icon).get(), valid_utf8(n.summary).get(), valid_utf8(n.body).get(), &actions,
                       &hints, n.expire_timeout);
}

}  // namespace

struct DbusNotificationCenter::Delivery {
  DbusNotificationCenter* centre;
  platform::PostedNotification notification;
  std::string destination;  // the unique name Notify went to
  bool resent = false;      // sent again once, after its server had gone
};

DbusNotificationCenter::DbusNotificationCenter(DbusCenterOptions options)
    : options_(std::move(options)), cancellable_(g_cancellable_new()) {}

DbusNotificationCenter::~DbusNotificationCenter() {
  set_delegate(nullptr);
  g_cancellable_cancel(cancellable_.get());
  thread_.post([this] { quit_when_idle(); });
  thread_.join();
  // The members go next: the subscriptions, the connection, then the
  // thread's loop and context, which destroys any task that never ran.
}

void DbusNotificationCenter::set_delegate(platform::DeliveryDelegate* delegate) {
  std::lock_guard lock(delegate_mutex_);
  delegate_ = delegate;
}

template <class Message>
void DbusNotificationCenter::tell_delegate(Message message) {
  std::lock_guard lock(delegate_mutex_);
  if (delegate_ != nullptr) message(*delegate_);
}

void DbusNotificationCenter::deliver(platform::PostedNotification notification) {
  if (options_.on_deliver) options_.on_deliver();
  thread_.post([this, delivery = std::make_unique<Delivery>(this, std::move(notification))]() mutable {
    start_delivery(std::move(delivery));
  });
}

void DbusNotificationCenter::remove_delivered(const support::Uuid& identifier) {
  std::lock_guard lock(shown_mutex_);
  for (auto shown = shown_.begin(); shown != shown_.end(); ++shown) {
    if (shown->second != identifier) continue;
    // No reply is wanted, so the call can be made from whatever thread
    // reports the click.
    g_dbus_connection_call(shown_connection_, dbus::service, dbus::path, dbus::interface, dbus::close_notification,
                           g_variant_new("(u)", shown->first), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                           nullptr);
    return;
  }
}

GDBusConnection* DbusNotificationCenter::connection() {
  if (connection_ && !g_dbus_connection_is_closed(connection_.get())) return connection_.get();
  if (connection_) {
    // The bus went away: start again with a new connection next time.
    subscription_.unsubscribe();
    owner_subscription_.unsubscribe();
    servers_.reconnected();
    tokens_.clear();
    std::lock_guard lock(shown_mutex_);
    shown_.clear();
    shown_connection_ = nullptr;
    connection_.reset();
  }

  GErrorPtr error;
  GCharPtr address(options_.bus_address
                       ? g_strdup(options_.bus_address->c_str())
                       : g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, cancellable_.get(), out_ptr(error)));
  if (!address) return nullptr;
  // A private connection: the process's shared session connection belongs
  // to the application, and its end must not be this centre's business.
  GObjectPtr<GDBusConnection> connection(g_dbus_connection_new_for_address_sync(
      address.get(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable_.get(), out_ptr(error)));
  if (!connection) return nullptr;

  subscription_ = DbusSignalSubscription(
      connection.get(), g_dbus_connection_signal_subscribe(connection.get(), dbus::service, dbus::interface, nullptr,
                                                           dbus::path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                           &DbusNotificationCenter::on_signal, this, nullptr));
  owner_subscription_ = DbusSignalSubscription(
      connection.get(),
      g_dbus_connection_signal_subscribe(connection.get(), bus::service, bus::interface, bus::name_owner_changed,
                                         bus::path, dbus::service, G_DBUS_SIGNAL_FLAGS_NONE,
                                         &DbusNotificationCenter::on_owner_changed, this, nullptr));
  connection_ = std::move(connection);
  std::lock_guard lock(shown_mutex_);
  shown_connection_ = connection_.get();
  return connection_.get();
}

void DbusNotificationCenter::start_delivery(std::unique_ptr<Delivery> delivery) {
  if (stopping_) return;  // dropped
  // From here on the delivery counts until it is finished.
  ++in_flight_;
  dispatch(std::move(delivery));
}

void DbusNotificationCenter::dispatch(std::unique_ptr<Delivery> delivery) {
  GDBusConnection* bus = connection();
  if (bus == nullptr) {
    finish(std::move(delivery));
    return;
  }
  if (const auto& server = servers_.known()) {
    send_notify(bus, std::move(delivery), *server);
    return;
  }
  waiting_.push_back(std::move(delivery));
  if (!asking_) ask_capabilities(bus);
}

void DbusNotificationCenter::ask_capabilities(GDBusConnection* bus) {
  // Sent as a message rather than a call: the reply names the unique name
  // of the server that answered, which is where Notify must go.
  GObjectPtr<GDBusMessage> message(
      g_dbus_message_new_method_call(dbus::service, dbus::path, dbus::interface, dbus::get_capabilities));
  asking_ = true;
  g_dbus_connection_send_message_with_reply(bus, message.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, dbus::call_timeout_ms,
                                            nullptr, cancellable_.get(), &DbusNotificationCenter::on_capabilities, this);
}

void DbusNotificationCenter::on_capabilities(GObject* source, GAsyncResult* result, gpointer self) {
  DbusNotificationCenter& centre = *static_cast<DbusNotificationCenter*>(self);
  centre.asking_ = false;
  std::vector<std::unique_ptr<Delivery>> waiting;
  waiting.swap(centre.waiting_);

  GErrorPtr error;
  GObjectPtr<GDBusMessage> reply(
      g_dbus_connection_send_message_with_reply_finish(G_DBUS_CONNECTION(source), result, out_ptr(error)));
  if (reply && g_dbus_message_get_message_type(reply.get()) == G_DBUS_MESSAGE_TYPE_ERROR) {
    g_dbus_message_to_gerror(reply.get(), out_ptr(error));
  }
  const CallOutcome outcome{nullptr, std::move(error)};
  // The bus answers for itself when it could not pass the call on.
  const gchar* sender = reply ? g_dbus_message_get_sender(reply.get()) : nullptr;
  if (sender == nullptr || g_str_equal(sender, bus::service) || outcome.cancelled() || outcome.no_server()) {
    for (auto& delivery : waiting) centre.finish(std::move(delivery));
    return;
  }

  // A server that answers GetCapabilities with an error is still the server.
  const NotificationServer server{sender,
                                  outcome.error ? true : reads_body_markup(g_dbus_message_get_body(reply.get()))};
  // Whether or not the answer is kept for later notifications, these ones
  // go where it came from, so their body matches the server that takes them.
  centre.servers_.answered(server);
  for (auto& delivery : waiting) centre.send_notify(G_DBUS_CONNECTION(source), std::move(delivery), server);
}

void DbusNotificationCenter::send_notify(GDBusConnection* bus, std::unique_ptr<Delivery> delivery,
                                         const NotificationServer& server) {
  const auto message =
      freedesktop::freedesktop_notification(delivery->notification, options_.app_name, server.reads_markup);
  delivery->destination = server.unique_name;
  g_dbus_connection_call(bus, server.unique_name.c_str(), dbus::path, dbus::interface, dbus::notify,
                         notify_parameters(message), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                         dbus::call_timeout_ms, cancellable_.get(), &DbusNotificationCenter::on_notify_reply,
                         delivery.release());
}

void DbusNotificationCenter::on_notify_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
  DbusNotificationCenter& centre = *delivery->centre;
  const CallOutcome notify_call = finish_call(source, result);
  if (notify_call.reply) {
    guint32 server_id = 0;
    g_variant_get(notify_call.reply.get(), "(u)", &server_id);
    {
      std::lock_guard lock(centre.shown_mutex_);
      centre.shown_[server_id] = delivery->notification.identifier;
    }
    const support::Uuid identifier = delivery->notification.identifier;
    centre.tell_delegate([&](platform::DeliveryDelegate& delegate) { delegate.delivered(identifier); });
  } else if (notify_call.no_server() && !delivery->resent && !centre.stopping_) {
    // The server it went to has gone, perhaps before its owner change
    // reached this centre: ask whoever owns the service now, once.
    centre.servers_.gone(delivery->destination);
    delivery->resent = true;
    centre.dispatch(std::move(delivery));
    return;
  }
  // No reply within the call's timeout, or a refusal: nothing is confirmed,
  // and the sender stops waiting on its own.
  centre.finish(std::move(delivery));
}

void DbusNotificationCenter::on_owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                              const gchar*, GVariant* parameters, gpointer self) {
  auto& centre = *static_cast<DbusNotificationCenter*>(self);
  // Subscribed for the service's name only: whatever the change, the next
  // delivery asks the new owner.
  const gchar* new_owner = "";
  if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) {
    g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &new_owner);
  }
  centre.servers_.owner_changed(new_owner);
}

void DbusNotificationCenter::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                                       GVariant* parameters, gpointer self) {
  auto& centre = *static_cast<DbusNotificationCenter*>(self);
  const std::string_view name = signal;
  if (name == dbus::action_invoked && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 server_id = 0;
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &server_id, &action);
    centre.action_invoked(server_id, action);
  } else if (name == dbus::activation_token && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 server_id = 0;
    const gchar* token = nullptr;
    g_variant_get(parameters, "(u&s)", &server_id, &token);
    centre.activation_token(server_id, token);
  } else if (name == dbus::notification_closed && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 server_id = 0;
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &server_id, &reason);
    centre.notification_closed(server_id, reason);
  }
}

std::optional<support::Uuid> DbusNotificationCenter::shown_identifier(std::uint32_t server_id) {
  std::lock_guard lock(shown_mutex_);
  if (auto shown = shown_.find(server_id); shown != shown_.end()) return shown->second;
  return std::nullopt;
}

void DbusNotificationCenter::activation_token(std::uint32_t server_id, const std::string& token) {
  // Kept only for the shell's own notifications, until their action comes.
  if (shown_identifier(server_id)) tokens_[server_id] = token;
}

void DbusNotificationCenter::action_invoked(std::uint32_t server_id, const std::string& action) {
  std::string token;
  if (auto found = tokens_.find(server_id); found != tokens_.end()) {
    token = std::move(found->second);
    tokens_.erase(found);
  }
  if (action != freedesktop::default_action_key) return;
  const auto identifier = shown_identifier(server_id);
  if (!identifier) return;  // another application's notification
  // The desktop does not raise the sender of a clicked notification; the
  // window comes back here, with the click's token so it may take focus.
  if (options_.present_window) options_.present_window(std::move(token));
  tell_delegate([&](platform::DeliveryDelegate& delegate) { delegate.activated(*identifier); });
}

void DbusNotificationCenter::notification_closed(std::uint32_t server_id, std::uint32_t reason) {
  tokens_.erase(server_id);
  // Gone from the server whatever the reason, so nothing is left to close.
  const auto identifier = forget(server_id);
  if (!identifier || reason != dbus::closed_by_user) return;
  tell_delegate([&](platform::DeliveryDelegate& delegate) { delegate.dismissed(*identifier); });
}

std::optional<support::Uuid> DbusNotificationCenter::forget(std::uint32_t server_id) {
  std::lock_guard lock(shown_mutex_);
  const auto shown = shown_.find(server_id);
  if (shown == shown_.end()) return std::nullopt;
  const support::Uuid identifier = shown->second;
  shown_.erase(shown);
  return identifier;
}

void DbusNotificationCenter::finish(std::unique_ptr<Delivery> delivery) {
  delivery.reset();
  --in_flight_;
  if (stopping_ && in_flight_ == 0) thread_.quit();
}

void DbusNotificationCenter::quit_when_idle() {
  stopping_ = true;
  if (in_flight_ == 0) thread_.quit();
}

}  // namespace veltrano::platform::freedesktop
