// veltrano-notification-server: a notification server for tests.
//
// Owns org.freedesktop.Notifications on the session bus (or the bus given
// with --address) and prints one JSON object per line on standard output:
//   {"event":"ready"}                            once the name is owned
//   {"method":"Notify", "app_name":..., "replaces_id":..., "app_icon":...,
//    "summary":..., "body":..., "actions":[...], "hints":{...},
//    "expire_timeout":..., "id":<id it answers with>}
//   {"method":"CloseNotification","id":...}
//   {"method":"GetCapabilities"}  {"method":"GetServerInformation"}
//   {"signal":"ActivationToken","id":...,"token":...}
//   {"signal":"ActionInvoked","id":...,"action":"default"}
//   {"signal":"NotificationClosed","id":...,"reason":...}
//
// Flags change how it answers Notify:
//   --reply-delay-ms=N  answer N milliseconds late
//   --never-reply       never answer
//   --body-markup       list "body-markup" among the capabilities
//   --activate          after answering, report a click: the activation token
//                       "notification-server-token-<id>", then the default
//                       action invoked, as desktops that hand out tokens do
//   --dismiss           after answering, report it closed by the user
// and one changes what it prints:
//   --received-times    add "received_ms" to each Notify line: the wall clock
//                       (CLOCK_REALTIME) in milliseconds when the call came in,
//                       to set against a time taken in another process (e.g. a
//                       page's performance.timeOrigin + performance.now())
// It ends on SIGTERM or SIGINT, or when it loses the name or the bus.
#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/freedesktop/glib_ptr.h"

namespace {

using veltrano::platform::delete_user_data;
using veltrano::platform::GCharPtr;
using veltrano::platform::GDBusNodeInfoPtr;
using veltrano::platform::GErrorPtr;
using veltrano::platform::GMainLoopPtr;
using veltrano::platform::GObjectPtr;
using veltrano::platform::out_ptr;
using veltrano::platform::SignalConnection;

constexpr const char* bus_name = "org.freedesktop.Notifications";
constexpr const char* object_path = "/org/freedesktop/Notifications";
constexpr const char* interface_name = "org.freedesktop.Notifications";
// Reason codes carried by NotificationClosed: 2 goes out for --dismiss, 3 when a client calls
// CloseNotification.
constexpr std::uint32_t closed_by_user = 2;
constexpr std::uint32_t closed_by_call = 3;

// GDBus checks incoming calls against this description before on_method_call runs, and turns away
// unknown methods and wrong argument types. The format strings used to unpack arguments and build
// replies must therefore keep matching the signatures here.
constexpr const char* introspection = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" name="app_name" direction="in"/>
      <arg type="u" name="replaces_id" direction="in"/>
      <arg type="s" name="app_icon" direction="in"/>
      <arg type="s" name="summary" direction="in"/>
      <arg type="s" name="body" direction="in"/>
      <arg type="as" name="actions" direction="in"/>
      <arg type="a{sv}" name="hints" direction="in"/>
      <arg type="i" name="expire_timeout" direction="in"/>
      <arg type="u" name="id" direction="out"/>
    </method>
    <method name="CloseNotification">
      <arg type="u" name="id" direction="in"/>
    </method>
    <method name="GetCapabilities">
      <arg type="as" name="capabilities" direction="out"/>
    </method>
    <method name="GetServerInformation">
      <arg type="s" name="name" direction="out"/>
      <arg type="s" name="vendor" direction="out"/>
      <arg type="s" name="version" direction="out"/>
      <arg type="s" name="spec_version" direction="out"/>
    </method>
    <signal name="NotificationClosed">
      <arg type="u" name="id"/>
      <arg type="u" name="reason"/>
    </signal>
    <signal name="ActionInvoked">
      <arg type="u" name="id"/>
      <arg type="s" name="action_key"/>
    </signal>
    <signal name="ActivationToken">
      <arg type="u" name="id"/>
      <arg type="s" name="activation_token"/>
    </signal>
  </interface>
</node>)";

// The flags combine, but never_reply wins: activate and dismiss are played out in answer_notify,
// which then doesn't run, and reply_delay_ms isn't consulted.
struct Options {
  std::string address;  // empty: the session bus
  // Zero or below means an immediate answer.
  int reply_delay_ms = 0;
  bool never_reply = false;
  bool body_markup = false;
  bool activate = false;
  bool dismiss = false;
  bool received_times = false;
};

// State shared by the D-Bus callbacks, timers and signal handlers, which get a raw pointer to it.
// They all run from the one main loop, so nothing is locked, and the object in main must outlive
// that loop.
struct Server {
  Options options;
  GMainLoopPtr loop;
  GObjectPtr<GDBusConnection> connection;
  // The last id handed out. It is incremented before use, so the first notification gets 1; a
  // replaces_id of 0 means "replaces nothing".
  std::uint32_t last_id = 0;
  // Ids given out and not yet closed. Membership decides both whether a replaces_id is honoured
  // and whether closing an id emits a signal.
  std::set<std::uint32_t> open;
  // Invocations kept under --never-reply, held here so that they stay owned while their callers
  // wait.
  std::vector<GObjectPtr<GDBusMethodInvocation>> unanswered;
  // Exit code for main: stays 0 on SIGTERM or SIGINT, becomes 1 when the bus or the name is lost.
  int status = 0;
};

// An indent of -1 keeps the object on one line, and the replace handler substitutes malformed
// UTF-8 instead of throwing. The flush lets a reader on a pipe see each event as it happens, not
// when a buffer fills.
void print(const nlohmann::json& line) {
  std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
}

// Maps the simple hint types to native JSON values. Anything else, such as a 64-bit integer or an
// array, becomes a string in GVariant text form with its type, so an int64 of 5 prints as "int64
// 5". The caller keeps its reference to the value.
nlohmann::json to_json(GVariant* value) {
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) return static_cast<bool>(g_variant_get_boolean(value));
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) return g_variant_get_string(value, nullptr);
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32)) return g_variant_get_int32(value);
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return g_variant_get_uint32(value);
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_BYTE)) return g_variant_get_byte(value);
  GCharPtr text(g_variant_print(value, TRUE));
  return text.get();
}

// Broadcasts a signal, then prints its line. Flushing first means that the signal has been pushed
// out to the bus before a test reads about it. A floating variant passed as parameters is consumed
// by the emit call.
void emit(Server& server, const char* signal, GVariant* parameters, nlohmann::json line) {
  g_dbus_connection_emit_signal(server.connection.get(), nullptr, object_path, interface_name, signal, parameters,
                                nullptr);
  g_dbus_connection_flush_sync(server.connection.get(), nullptr, nullptr);
  print(line);
}

// The erase is the gate: an unknown or already closed id emits nothing. With --dismiss, id 1 is
// closed with reason 2, and a later CloseNotification for 1 finds it gone and sends no second
// signal.
void close_notification(Server& server, std::uint32_t id, std::uint32_t reason) {
  if (server.open.erase(id) == 0) return;
  emit(server, "NotificationClosed", g_variant_new("(uu)", id, reason),
       {{"signal", "NotificationClosed"}, {"id", id}, {"reason", reason}});
}

// Answers one Notify and plays out what the flags ask for afterwards.
// Answering gives the invocation back to GDBus.
void answer_notify(Server& server, GObjectPtr<GDBusMethodInvocation> invocation, std::uint32_t id) {
  // Returning the value consumes the invocation's reference, hence release() and not get(), which
  // would drop it twice. The reply is sent before the signals below, so the client learns the id
  // before it sees signals naming it.
  g_dbus_method_invocation_return_value(invocation.release(), g_variant_new("(u)", id));
  g_dbus_connection_flush_sync(server.connection.get(), nullptr, nullptr);
  if (server.options.activate) {
    const std::string token = "notification-server-token-" + std::to_string(id);
    // The token precedes the action because a client acts on ActionInvoked and needs the token in
    // hand by then.
    emit(server, "ActivationToken", g_variant_new("(us)", id, token.c_str()),
         {{"signal", "ActivationToken"}, {"id", id}, {"token", token}});
    emit(server, "ActionInvoked", g_variant_new("(us)", id, "default"),
         {{"signal", "ActionInvoked"}, {"id", id}, {"action", "default"}});
  }
  // The id was opened in notify(), so if a client closed it during a reply delay, nothing is
  // emitted here.
  if (server.options.dismiss) close_notification(server, id, closed_by_user);
}

// What a delayed reply needs once notify() has returned. It lives on the heap and belongs to the
// timeout source, which deletes it through its destroy callback.
struct LateAnswer {
  Server* server;
  GObjectPtr<GDBusMethodInvocation> invocation;
  std::uint32_t id;
};

// Seconds and nanoseconds are joined into fractional milliseconds: 12 s and 345600000 ns give
// 12345.6. This clock can be stepped, so it suits comparison between processes better than
// measuring durations.
double wall_clock_ms() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Unpacks and prints the call, picks its id, then answers now, later or not at all depending on
// the options.
void notify(Server& server, GVariant* parameters, GDBusMethodInvocation* invocation) {
  // Taken before any unpacking so that the time reflects arrival, not the work done here.
  const double received_ms = wall_clock_ms();
  const gchar *app_name, *app_icon, *summary, *body;
  guint32 replaces_id;
  gint32 expire_timeout;
  g_autoptr(GVariantIter) actions = nullptr;
  g_autoptr(GVariantIter) hints = nullptr;
  // The & forms borrow strings from parameters, so they need no freeing but are valid only while
  // parameters lives; the JSON object copies them. The two iterators are new allocations, freed by
  // g_autoptr.
  g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app_name, &replaces_id, &app_icon, &summary, &body, &actions,
                &hints, &expire_timeout);
  nlohmann::json line = {{"method", "Notify"}, {"app_name", app_name}, {"replaces_id", replaces_id},
                         {"app_icon", app_icon}, {"summary", summary},  {"body", body},
                         {"expire_timeout", expire_timeout}};
  // Set explicitly so that a call without actions prints [] and not null; hints get {} below for
  // the same reason.
  line["actions"] = nlohmann::json::array();
  const gchar* action;
  while (g_variant_iter_loop(actions, "&s", &action)) line["actions"].push_back(action);
  line["hints"] = nlohmann::json::object();
  const gchar* hint;
  // g_variant_iter_loop releases the previous value on each turn and the last one when it ends.
  // Leaving the loop early would require unreferencing value by hand.
  GVariant* value;
  while (g_variant_iter_loop(hints, "{&sv}", &hint, &value)) line["hints"][hint] = to_json(value);

  // An open replaces_id is reused; otherwise a new id is taken, and last_id moves only in that
  // case. With last_id 1 and id 1 open, replacing 1 yields 1 again, while replacing 7 yields 2.
  const std::uint32_t id = replaces_id != 0 && server.open.count(replaces_id) ? replaces_id : ++server.last_id;
  // Opened before the answer goes out, so a CloseNotification arriving during a reply delay still
  // finds it. Inserting a reused id changes nothing.
  server.open.insert(id);
  line["id"] = id;
  if (server.options.received_times) line["received_ms"] = received_ms;
  // Printed before answering, so the call shows up even under --never-reply and precedes the
  // signals it leads to.
  print(line);

  // The handler owns the invocation until it answers.
  GObjectPtr<GDBusMethodInvocation> owned(invocation);
  if (server.options.never_reply) {
    server.unanswered.push_back(std::move(owned));
  } else if (server.options.reply_delay_ms > 0) {
    // A timer instead of a sleep keeps the main loop serving other calls meanwhile. Each Notify
    // has its own timer.
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(server.options.reply_delay_ms),
                       [](gpointer data) -> gboolean {
                         auto* late = static_cast<LateAnswer*>(data);
                         // The invocation is moved out, so deleting the LateAnswer afterwards
                         // doesn't release it again.
                         answer_notify(*late->server, std::move(late->invocation), late->id);
                         return G_SOURCE_REMOVE;
                       },
                       std::make_unique<LateAnswer>(&server, std::move(owned), id).release(),
                       delete_user_data<LateAnswer>);
  } else {
    answer_notify(server, std::move(owned), id);
  }
}

// Each call hands over a reference to the invocation, which a branch must either return a value on
// or keep. There is no final else because GDBus rejects methods missing from the introspection
// data.
void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  Server& server = *static_cast<Server*>(data);
  const std::string_view name = method;
  if (name == "Notify") {
    notify(server, parameters, invocation);
  } else if (name == "CloseNotification") {
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    print({{"method", "CloseNotification"}, {"id", id}});
    // A null value sends an empty reply. The caller gets it even for an id that isn't open, and
    // ahead of any NotificationClosed signal.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    close_notification(server, id, closed_by_call);
  } else if (name == "GetCapabilities") {
    print({{"method", "GetCapabilities"}});
    GVariantBuilder capabilities;
    g_variant_builder_init(&capabilities, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&capabilities, "s", "body");
    g_variant_builder_add(&capabilities, "s", "actions");
    if (server.options.body_markup) g_variant_builder_add(&capabilities, "s", "body-markup");
    // g_variant_new ends the builder and takes its contents, so it needs no separate clearing.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &capabilities));
  } else if (name == "GetServerInformation") {
    print({{"method", "GetServerInformation"}});
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(ssss)", "veltrano-notification-server", "Veltrano", "1.0", "1.2"));
  }
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Stops at the first unknown argument and returns false. When an option with a value is repeated,
// the last one wins.
bool parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--never-reply") {
      options.never_reply = true;
    } else if (arg == "--body-markup") {
      options.body_markup = true;
    } else if (arg == "--activate") {
      options.activate = true;
    } else if (arg == "--dismiss") {
      options.dismiss = true;
    } else if (arg == "--received-times") {
      options.received_times = true;
    } else if (starts_with(arg, "--reply-delay-ms=")) {
      // Parsing starts just past the prefix, so "--reply-delay-ms=250" gives 250. Text that
      // doesn't start with a number gives 0, which means no delay.
      options.reply_delay_ms = std::atoi(argv[i] + std::string_view("--reply-delay-ms=").size());
    } else if (starts_with(arg, "--address=")) {
      options.address = std::string(arg.substr(std::string_view("--address=").size()));
    } else {
      std::cerr << "veltrano-notification-server: unknown argument " << arg << '\n';
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Server server;
  // Exit code 2 marks bad arguments, apart from the 1 used for bus trouble.
  if (!parse_options(argc, argv, server.options)) return 2;

  GErrorPtr error;
  if (server.options.address.empty()) {
    server.connection.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, out_ptr(error)));
  } else {
    // MESSAGE_BUS_CONNECTION makes GDBus register with the bus and obtain a unique name, without
    // which no well-known name could be owned. g_bus_get_sync does this by itself.
    server.connection.reset(g_dbus_connection_new_for_address_sync(
        server.options.address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, out_ptr(error)));
  }
  if (server.connection == nullptr) {
    std::cerr << "veltrano-notification-server: no bus: " << error->message << '\n';
    return 1;
  }
  // The shared session connection would otherwise end the process when the bus goes away. Turning
  // that off leaves the exit to the "closed" handler below.
  g_dbus_connection_set_exit_on_close(server.connection.get(), FALSE);

  GDBusNodeInfoPtr node(g_dbus_node_info_new_for_xml(introspection, nullptr));
  const GDBusInterfaceVTable vtable{on_method_call, nullptr, nullptr, {}};
  // Registered before the name is requested, so the object can already take calls when "ready" is
  // printed. The null vtable entries are the property getter and setter, as the interface has no
  // properties.
  g_dbus_connection_register_object(server.connection.get(), object_path, node->interfaces[0], &vtable, &server,
                                    nullptr, nullptr);

  server.loop.reset(g_main_loop_new(nullptr, FALSE));
  auto stop = [](gpointer data) -> gboolean {
    g_main_loop_quit(static_cast<Server*>(data)->loop.get());
    return G_SOURCE_REMOVE;
  };
  // GLib runs these callbacks from the main loop, not in signal context, so they may call
  // g_main_loop_quit.
  g_unix_signal_add(SIGTERM, stop, &server);
  g_unix_signal_add(SIGINT, stop, &server);
  const SignalConnection closed(server.connection.get(), "closed",
                                G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer data) {
                                  static_cast<Server*>(data)->status = 1;
                                  g_main_loop_quit(static_cast<Server*>(data)->loop.get());
                                }),
                                &server);

  // With DO_NOT_QUEUE, a name already owned elsewhere leads to the lost callback instead of a wait
  // in the queue, and the process exits with 1. Both callbacks need the running loop, so "ready"
  // can't appear before g_main_loop_run.
  g_bus_own_name_on_connection(
      server.connection.get(), bus_name, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      [](GDBusConnection*, const gchar*, gpointer) { print({{"event", "ready"}}); },
      [](GDBusConnection*, const gchar*, gpointer data) {
        print({{"event", "name-lost"}});
        static_cast<Server*>(data)->status = 1;
        g_main_loop_quit(static_cast<Server*>(data)->loop.get());
      },
      &server, nullptr);

  // Blocks until a signal, a closed connection or a lost name quits the loop.
  g_main_loop_run(server.loop.get());
  return server.status;
}
