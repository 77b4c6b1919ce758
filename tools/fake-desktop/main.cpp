// veltrano-fake-desktop: the desktop's services as tests need them.
//
// Owns org.freedesktop.portal.Desktop on the session bus (or the bus given
// with --address) with the settings portal (org.freedesktop.portal.Settings:
// Read, ReadAll, ReadOne and SettingChanged) holding one setting,
// org.freedesktop.appearance color-scheme; with --file-manager it also owns
// org.freedesktop.FileManager1 and records what it is asked to show; with
// --dock it listens, as docks do, for launcher entry updates from anyone.
// Prints one JSON object a line:
//   {"event":"ready"}                                  once every name is owned
//   {"method":"ReadOne","namespace":...,"key":...}     (and Read, ReadAll)
//   {"method":"ShowItems","uris":[...]}                (and ShowFolders)
//   {"signal":"SettingChanged","value":N}
//   {"signal":"Update","app_uri":...,"properties":{...}}   (--dock)
// and reads commands from standard input, one a line:
//   color-scheme N     sets the colour scheme (0 none, 1 dark, 2 light) and
//                      sends SettingChanged
//
// Flags: --color-scheme=N (the value at start, default 0),
// --settings-version=1 (an older portal without ReadOne), --file-manager,
// --dock (reports the launcher entry's updates), --also-own=NAME (owns NAME
// too and answers nothing there: a program that happens to hold a name
// someone else expects).
// It ends on SIGTERM or SIGINT, at the end of its input, or when it loses
// a name or the bus.
#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace {

// Answers D-Bus calls and standard input from one GLib main loop. main parses the flags, connects,
// registers the objects and installs the watches, and asks for the bus names last, so that whoever
// sees a name owned finds its methods answering. The callbacks share the one Desktop on main's
// stack: set_color_scheme writes the scheme kept in its options and settings_call reads it for
// each reply. Once running, the loop ends through stop, which records the exit status that main
// returns.
constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* file_manager_name = "org.freedesktop.FileManager1";
constexpr const char* file_manager_path = "/org/freedesktop/FileManager1";
constexpr std::string_view appearance = "org.freedesktop.appearance";
constexpr std::string_view color_scheme_key = "color-scheme";

// READ_ONE is a placeholder that main replaces before parsing, with read_one_xml or with nothing.
// GDBus checks each call against this description, so settings_call is reached only for methods
// declared here, with arguments of the declared types.
constexpr const char* settings_xml = R"(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll">
      <arg type="as" name="namespaces" direction="in"/>
      <arg type="a{sa{sv}}" name="value" direction="out"/>
    </method>
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    READ_ONE
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

constexpr const char* read_one_xml = R"(<method name="ReadOne">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>)";

// The three methods take the same arguments and return nothing, which lets file_manager_call
// unpack and answer them with one piece of code.
constexpr const char* file_manager_xml = R"(
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
    <method name="ShowItemProperties">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)";

struct Options {
  std::string address;  // empty: the session bus
  // The value at start and, once set_color_scheme overwrites it, the current one.
  std::uint32_t color_scheme = 0;
  std::uint32_t settings_version = 2;
  bool file_manager = false;
  std::string also_own;  // empty: none
  bool dock = false;
};

// loop and bus are borrowed: main holds the owning references, and its Desktop, declared before
// them, outlives both.
struct Desktop {
  Options options;
  GMainLoop* loop = nullptr;
  GDBusConnection* bus = nullptr;
  int names_owned = 0;
  int status = 0;
};

// Flushes after each object so that a test reading through a pipe gets it at once. By default dump
// throws on invalid UTF-8; the replace handler puts U+FFFD there instead.
void print(const nlohmann::json& line) {
  std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
}

// The loop returns only after the current callback does, so code after a call to stop still runs.
void stop(Desktop& desktop, int status) {
  desktop.status = status;
  g_main_loop_quit(desktop.loop);
}

// Each path replies exactly once: a caller without a reply would wait for its timeout, and the
// reply call gives up the invocation.
void settings_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto& desktop = *static_cast<Desktop*>(data);
  const std::string_view name = method;
  if (name == "ReadAll") {
    print({{"method", "ReadAll"}});
    // Adding a builder to another container ends and consumes it, so neither one needs clearing.
    // With scheme 1 the reply maps org.freedesktop.appearance to a dictionary that maps
    // color-scheme to uint32 1.
    GVariantBuilder keys;
    g_variant_builder_init(&keys, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&keys, "{sv}", std::string(color_scheme_key).c_str(),
                          g_variant_new_uint32(desktop.options.color_scheme));
    GVariantBuilder all;
    g_variant_builder_init(&all, G_VARIANT_TYPE("a{sa{sv}}"));
    g_variant_builder_add(&all, "{sa{sv}}", std::string(appearance).c_str(), &keys);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sa{sv}})", &all));
    return;
  }
  // The & in the format borrows both strings from parameters, so they are not freed here.
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  g_variant_get(parameters, "(&s&s)", &name_space, &key);
  print({{"method", method}, {"namespace", name_space}, {"key", key}});
  if (appearance != name_space || color_scheme_key != key) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                               "Requested setting not found");
    return;
  }
  GVariant* value = g_variant_new_uint32(desktop.options.color_scheme);
  // Read wraps the value in one more variant, as the first portals did.
  if (name == "Read") value = g_variant_new_variant(value);
  // The v in the format adds one variant layer of its own: with scheme 1, ReadOne returns a
  // variant holding uint32 1, and Read a variant holding a variant holding uint32 1. The new tuple
  // takes over value's floating reference, so nothing is left to release.
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

// Gives the same number that decides whether ReadOne is declared, so the version a client reads
// agrees with the interface it finds.
GVariant* settings_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                            GError**, gpointer data) {
  if (std::string_view(property) != "version") return nullptr;
  return g_variant_new_uint32(static_cast<Desktop*>(data)->options.settings_version);
}

// Records the request and opens nothing. The line is printed before the reply, so it is out by the
// time the caller's call returns.
void file_manager_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  g_autoptr(GVariantIter) uris = nullptr;
  const gchar* startup_id = nullptr;
  g_variant_get(parameters, "(as&s)", &uris, &startup_id);
  nlohmann::json line = {{"method", method}, {"uris", nlohmann::json::array()}};
  const gchar* uri = nullptr;
  while (g_variant_iter_loop(uris, "&s", &uri)) line["uris"].push_back(uri);
  print(line);
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// A dock's view of com.canonical.Unity.LauncherEntry.Update (s a{sv}).
void launcher_update(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                     gpointer) {
  // Signals arrive without the check that GDBus makes for declared methods, and g_variant_get
  // needs a value that matches its format, so the type is tested first.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv})"))) {
    print({{"event", "error"}, {"message", "Update of another type"}});
    return;
  }
  const gchar* app_uri = nullptr;
  g_autoptr(GVariantIter) properties = nullptr;
  g_variant_get(parameters, "(&sa{sv})", &app_uri, &properties);
  nlohmann::json line = {{"signal", "Update"}, {"app_uri", app_uri}, {"properties", nlohmann::json::object()}};
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // g_variant_iter_loop releases value at each step, so a break out of this loop would leak the
  // one in hand.
  while (g_variant_iter_loop(properties, "{&sv}", &key, &value)) {
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT64)) {
      line["properties"][key] = g_variant_get_int64(value);
    } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
      // gboolean is an int: without the cast the JSON would hold 1 in place of true.
      line["properties"][key] = static_cast<bool>(g_variant_get_boolean(value));
    } else {
      // Other types become text with their type written out, so a uint32 of 5 gives the string
      // "uint32 5", distinct from the number 5 of an int64.
      g_autofree gchar* text = g_variant_print(value, TRUE);
      line["properties"][key] = text;
    }
  }
  print(line);
}

// The new value is stored before the signal goes out, so a client that reads the setting in
// response gets it. The flush blocks while queued messages are written, which puts the signal on
// its way before the line is printed.
void set_color_scheme(Desktop& desktop, std::uint32_t value) {
  desktop.options.color_scheme = value;
  g_dbus_connection_emit_signal(desktop.bus, nullptr, portal_path, settings_interface, "SettingChanged",
                                g_variant_new("(ssv)", std::string(appearance).c_str(),
                                              std::string(color_scheme_key).c_str(), g_variant_new_uint32(value)),
                                nullptr);
  g_dbus_connection_flush_sync(desktop.bus, nullptr, nullptr);
  print({{"signal", "SettingChanged"}, {"value", value}});
}

// Takes one line per dispatch. AGAIN means no whole line yet and keeps the watch; end of input or
// a read error ends the program with status 0.
gboolean read_command(GIOChannel* channel, GIOCondition, gpointer data) {
  auto& desktop = *static_cast<Desktop*>(data);
  g_autofree gchar* line = nullptr;
  const GIOStatus status = g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr);
  if (status == G_IO_STATUS_AGAIN) return G_SOURCE_CONTINUE;
  if (status != G_IO_STATUS_NORMAL || !line) {
    stop(desktop, 0);
    return G_SOURCE_REMOVE;
  }
  // Stripping first removes the newline and outer spaces, so "color-scheme " without a value loses
  // the space the prefix needs and is reported as unknown. For "color-scheme 2" the number is read
  // from offset 13, giving 2.
  const std::string command = g_strstrip(line);
  constexpr std::string_view set = "color-scheme ";
  if (command.starts_with(set)) {
    set_color_scheme(desktop, static_cast<std::uint32_t>(std::strtoul(command.c_str() + set.size(), nullptr, 10)));
  } else if (!command.empty()) {
    print({{"event", "error"}, {"message", "unknown command: " + command}});
  }
  return G_SOURCE_CONTINUE;
}

// A repeated flag overwrites its earlier value, and an empty value for --address or --also-own
// counts as not given. False makes main exit with 2.
bool parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value_of = [&](std::string_view flag) { return std::string(arg.substr(flag.size())); };
    if (arg == "--file-manager") {
      options.file_manager = true;
    } else if (arg == "--dock") {
      options.dock = true;
    } else if (arg.starts_with("--address=")) {
      options.address = value_of("--address=");
    } else if (arg.starts_with("--color-scheme=")) {
      options.color_scheme = static_cast<std::uint32_t>(std::stoul(value_of("--color-scheme=")));
    } else if (arg.starts_with("--also-own=")) {
      options.also_own = value_of("--also-own=");
    } else if (arg.starts_with("--settings-version=")) {
      options.settings_version = static_cast<std::uint32_t>(std::stoul(value_of("--settings-version=")));
    } else {
      std::cerr << "veltrano-fake-desktop: unknown argument " << arg << '\n';
      return false;
    }
  }
  return true;
}

// Only sends the request; the answer arrives in a callback once the loop runs. DO_NOT_QUEUE makes
// a name held by another program come back as lost, which ends the run with status 1 instead of
// waiting in line.
void own(Desktop& desktop, const char* name) {
  g_bus_own_name_on_connection(
      desktop.bus, name, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      [](GDBusConnection*, const gchar*, gpointer data) {
        auto& d = *static_cast<Desktop*>(data);
        // Must agree with the calls to own in main. With --file-manager and --also-own it is 3, so
        // ready is printed on the third acquisition; a further name left out of this sum would
        // make ready come too early.
        const int names = 1 + (d.options.file_manager ? 1 : 0) + (d.options.also_own.empty() ? 0 : 1);
        if (++d.names_owned == names) print({{"event", "ready"}});
      },
      [](GDBusConnection*, const gchar* lost, gpointer data) {
        print({{"event", "name-lost"}, {"name", lost}});
        stop(*static_cast<Desktop*>(data), 1);
      },
      &desktop, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  Desktop desktop;
  if (!parse_options(argc, argv, desktop.options)) return 2;

  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = nullptr;
  if (desktop.options.address.empty()) {
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  } else {
    // A connection made from an address has to be told to authenticate as a client and to greet
    // the bus; the greeting gives it the unique name without which it could not own others.
    bus = g_dbus_connection_new_for_address_sync(
        desktop.options.address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
  }
  if (!bus) {
    std::cerr << "veltrano-fake-desktop: no bus: " << error->message << '\n';
    return 1;
  }
  desktop.bus = bus;
  // The shared session connection would by default end the process when it closes; with that
  // turned off, the closed handler below gets to set status 1.
  g_dbus_connection_set_exit_on_close(bus, FALSE);

  std::string xml = settings_xml;
  xml.replace(xml.find("READ_ONE"), 8, desktop.options.settings_version >= 2 ? read_one_xml : "");
  g_autoptr(GDBusNodeInfo) settings = g_dbus_node_info_new_for_xml(xml.c_str(), &error);
  g_autoptr(GDBusNodeInfo) file_manager = g_dbus_node_info_new_for_xml(file_manager_xml, &error);
  if (!settings || !file_manager) {
    std::cerr << "veltrano-fake-desktop: " << error->message << '\n';
    return 1;
  }
  const GDBusInterfaceVTable settings_vtable{settings_call, settings_property, nullptr, {}};
  const GDBusInterfaceVTable file_manager_vtable{file_manager_call, nullptr, nullptr, {}};
  g_dbus_connection_register_object(bus, portal_path, settings->interfaces[0], &settings_vtable, &desktop, nullptr,
                                    nullptr);
  if (desktop.options.file_manager) {
    g_dbus_connection_register_object(bus, file_manager_path, file_manager->interfaces[0], &file_manager_vtable,
                                      &desktop, nullptr, nullptr);
  }

  g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
  desktop.loop = loop;
  auto on_signal = [](gpointer data) -> gboolean {
    stop(*static_cast<Desktop*>(data), 0);
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGTERM, on_signal, &desktop);
  g_unix_signal_add(SIGINT, on_signal, &desktop);
  g_signal_connect(bus, "closed", G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer data) {
                     stop(*static_cast<Desktop*>(data), 1);
                   }),
                   &desktop);
  g_autoptr(GIOChannel) input = g_io_channel_unix_new(STDIN_FILENO);
  // HUP is watched too, so that a writer closing the pipe wakes read_command, which then finds the
  // end of input and stops.
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), read_command, &desktop);

  if (desktop.options.dock) {
    // Null sender and path match any emitter. The subscription precedes the name requests on the
    // same connection, so it is in place when ready is printed.
    g_dbus_connection_signal_subscribe(bus, nullptr, "com.canonical.Unity.LauncherEntry", "Update", nullptr, nullptr,
                                       G_DBUS_SIGNAL_FLAGS_NONE, launcher_update, &desktop, nullptr);
  }
  own(desktop, portal_name);
  if (desktop.options.file_manager) own(desktop, file_manager_name);
  if (!desktop.options.also_own.empty()) own(desktop, desktop.options.also_own.c_str());

  g_main_loop_run(loop);
  return desktop.status;
}
