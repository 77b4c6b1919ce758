#include "platform/gtk/gtk_platform.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/freedesktop/glib_ptr.h"
#include "platform/freedesktop/session_bus.h"
#include "platform/gtk/bus_name_owner.h"
#include "platform/gtk/gtk_desktop_preferences.h"
#include "platform/gtk/gtk_menu.h"
#include "platform/gtk/gtk_window.h"
#include "platform/gtk/launch_token.h"
#include "platform/gtk/linux_menu_map.h"
#include "support/file_lock.h"
#include "support/memory_budget.h"
#include "support/private_folder.h"

namespace veltrano::platform::gtk {

struct GtkPlatform::State : Application {
  GtkOptions options;
  RunRequest request;
  GObjectPtr<GtkApplication> app;
  SignalConnection activation;
  SignalConnection opening;
  GObjectPtr<WebKitWebContext> web_context;
  std::vector<std::unique_ptr<GtkWindowHost>> windows;
  std::vector<std::unique_ptr<GtkWindowHost>> retired;  // destroyed, released when idle
  std::optional<support::FileLock> data_lock;  // held while this process uses the data store
  std::unique_ptr<freedesktop::ColorSchemeWatch> appearance;  // the desktop's colour scheme, followed
  bool ready = false;
  int exit_code = 0;
  std::optional<std::string> run_error;  // ends the run with this error

  std::expected<void, std::string> create_window(WindowRequest window) override;
  void exit(int code) override {
    exit_code = code;
    g_application_quit(G_APPLICATION(app.get()));
  }

  // A line of the platform's own, through the shell's one writer.
  void write_line(std::string_view line) const {
    if (options.write_error_line) options.write_error_line(line);
  }
  std::optional<std::string> name_held_by_stranger();
  void window_destroyed(GtkWindowHost& host);
  void present_windows(const std::string& token);
  GObjectPtr<WebKitWebContext> make_web_context();
  static void activate(GApplication*, gpointer self);
  static void open(GApplication*, GFile** files, gint count, const gchar* hint, gpointer self);
};

namespace {

std::string data_directory(const RunRequest& request) {
  GCharPtr path(g_build_filename(g_get_user_data_dir(), request.data_directory_name.c_str(), nullptr));
  return path.get();
}

// The web data, its cache and the shell's own state are the user's alone:
// made 0700 before WebKit or the lock puts anything there, and tightened
// when an earlier run or another program left them open. A folder that
// cannot be made private is said, and the run goes on: the lock below
// reports a data folder that cannot be used at all.
void make_folders_private(const RunRequest& request, const std::function<void(std::string_view)>& write_line) {
  for (const char* base : {g_get_user_data_dir(), g_get_user_cache_dir(), g_get_user_state_dir()}) {
    GCharPtr path(g_build_filename(base, request.data_directory_name.c_str(), nullptr));
    if (auto made = support::make_private_folder(path.get()); !made) write_line("veltrano: " + made.error());
  }
}

// Cookies and website data live in the XDG data and cache directories, and
// survive restarts.
GObjectPtr<WebKitWebsiteDataManager> persistent_data_manager(const GtkOptions& options, const RunRequest& request) {
  const std::string data_dir = data_directory(request);
  GCharPtr cache_dir(g_build_filename(g_get_user_cache_dir(), request.data_directory_name.c_str(), nullptr));
  GObjectPtr<WebKitWebsiteDataManager> manager(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.c_str(),
                   "base-cache-directory", cache_dir.get(), nullptr)));
  if (options.proxy) {
    g_autoptr(WebKitNetworkProxySettings) proxy = webkit_network_proxy_settings_new(options.proxy->c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(manager.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
  }
  if (options.ignore_tls_errors) {
    webkit_website_data_manager_set_tls_errors_policy(manager.get(), WEBKIT_TLS_ERRORS_POLICY_IGNORE);
  }
  return manager;
}

// GTK 3 takes a launcher's permission to take the focus from
// DESKTOP_STARTUP_ID only, the X11 name; Wayland launchers set
// XDG_ACTIVATION_TOKEN instead. Handed to GTK under the name it reads, the
// token reaches the first window. Neither is left for the programs the
// shell starts.
void adopt_activation_token() {
  const gchar* token = g_getenv("XDG_ACTIVATION_TOKEN");
  if (token != nullptr && *token != '\0' && g_getenv("DESKTOP_STARTUP_ID") == nullptr) {
    g_setenv("DESKTOP_STARTUP_ID", token, TRUE);
  }
  g_unsetenv("XDG_ACTIVATION_TOKEN");
}

}  // namespace

GObjectPtr<WebKitWebContext> GtkPlatform::State::make_web_context() {
  auto manager = persistent_data_manager(options, request);
  // A page that allocates without end has its web process ended by the
  // engine at the limit, and the window recovers as from any other end of
  // that process, instead of the machine running out of memory.
  const auto budget = options.web_memory_limit_mb
                          ? support::web_process_budget_of(*options.web_memory_limit_mb)
                          : support::web_process_budget(support::physical_memory_bytes());
  g_autoptr(WebKitMemoryPressureSettings) memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(memory, budget.limit_mb);
  webkit_memory_pressure_settings_set_kill_threshold(memory, budget.kill_fraction);
  webkit_memory_pressure_settings_set_poll_interval(memory, budget.poll_seconds);
  GObjectPtr<WebKitWebContext> context(WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager",
                                                                       manager.get(), "memory-pressure-settings",
                                                                       memory, nullptr)));
  GCharPtr cookies(g_build_filename(webkit_website_data_manager_get_base_data_directory(manager.get()),
                                    "cookies.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context.get()), cookies.get(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  // Web content runs in its own mount namespace under a seccomp filter,
  // seeing only what WebKit binds in for it (its libraries, fonts, the
  // display, a filtered session bus): a page that breaks out of the engine
  // still cannot read the user's files. Spelling is checked in this process,
  // and downloads and the "ipc" scheme are answered here too, so no path of
  // the shell's own is added. Switched on before the first web process
  // starts, as it must be.
  webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
  return context;
}

std::expected<void, std::string> GtkPlatform::State::create_window(WindowRequest window) {
  const bool taken = std::any_of(windows.begin(), windows.end(),
                                 [&](const auto& host) { return host->label() == window.window.label; });
  if (taken) return std::unexpected("a window with label `" + window.window.label + "` already exists");
  const bool first = !web_context;
  if (first) web_context = make_web_context();
  windows.push_back(std::make_unique<GtkWindowHost>(app.get(), web_context.get(), std::move(window), options,
                                                    [this](GtkWindowHost& host) { window_destroyed(host); }));
  windows.back()->load();
  // Loading the dictionaries takes this thread a while: done once the first
  // load is under way, while the web process starts, not before it.
  if (first) enable_spell_checking(web_context.get());
  return {};
}

void GtkPlatform::State::window_destroyed(GtkWindowHost& host) {
  auto it = std::find_if(windows.begin(), windows.end(), [&](const auto& h) { return h.get() == &host; });
  if (it != windows.end()) {
    // Destroyed from inside its own signal: release it once the handler has
    // returned.
    retired.push_back(std::move(*it));
    windows.erase(it);
    g_idle_add(
        [](gpointer self) -> gboolean {
          static_cast<State*>(self)->retired.clear();
          return G_SOURCE_REMOVE;
        },
        this);
  }
  if (windows.empty()) {
    // The last window is gone: the application ends with status 0.
    exit(0);
  }
}

void GtkPlatform::State::present_windows(const std::string& token) {
  // Restored if minimised: on Linux a second launch is the only way back to
  // a window the user has lost.
  for (const auto& host : windows) {
    if (GtkWindow* window = host->window()) present_with_token(window, token);
  }
}

void GtkPlatform::State::activate(GApplication*, gpointer data) {
  auto* self = static_cast<State*>(data);
  // A later activation is a second launch handing over: the shell never
  // makes a second main window, it shows the one it has.
  if (self->ready) {
    self->present_windows(incoming_launch_token(self->app.get()));
    return;
  }
  // Two processes on one web data store lose each other's writes. The
  // running instance is normally reached first (above, in that process);
  // this is the case where it could not be, and the store stays closed.
  make_folders_private(self->request, [self](std::string_view line) { self->write_line(line); });
  const std::string lock_path = data_directory(self->request) + "/instance.lock";
  auto lock = support::FileLock::acquire(lock_path);
  if (!lock) {
    self->run_error = lock.error().busy ? "the web data in " + data_directory(self->request) +
                                              " is in use by another instance that cannot be reached"
                                        : lock.error().message;
    g_application_quit(G_APPLICATION(self->app.get()));
    return;
  }
  self->data_lock = std::move(*lock);
  self->ready = true;
  self->appearance = follow_desktop_appearance();
  // The menu bar is in place before the set-up step makes the first window.
  install_menu_bar(self->app.get(), self->request.menu);
  // The set-up step makes the first window.
  if (self->request.setup) {
    if (auto result = self->request.setup(*self); !result) self->exit(1);
  }
}

// A launch that finds the application's name taken hands over to its
// holder, which is normally the running instance: it holds this data
// store's lock, or (started with another data store) it is this same
// program. Any other holder is a stranger that would swallow every launch;
// the shell says so and does not start.
std::optional<std::string> GtkPlatform::State::name_held_by_stranger() {
  GApplication* application = G_APPLICATION(app.get());
  // Registering fails too when the holder is a stranger that does not
  // answer as an application would; any other failure is left to the run,
  // which reports it.
  GErrorPtr error;
  const bool registered = g_application_register(application, nullptr, out_ptr(error));
  if (registered && !g_application_get_is_remote(application)) return std::nullopt;
  make_folders_private(request, [this](std::string_view line) { write_line(line); });
  auto lock = support::FileLock::acquire(data_directory(request) + "/instance.lock");
  if (!lock && lock.error().busy) return std::nullopt;
  // Only a registered application has a connection of its own.
  GDBusConnection* bus = registered ? g_application_get_dbus_connection(application) : nullptr;
  GObjectPtr<GDBusConnection> session;
  if (!bus) {
    session.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    bus = session.get();
  }
  if (bus && name_held_by_this_program(bus, request.identifier)) return std::nullopt;
  if (!registered && !bus) return std::nullopt;
  return "another program holds the name " + request.identifier + " on the session bus";
}

void GtkPlatform::State::open(GApplication* application, GFile** files, gint count, const gchar*, gpointer data) {
  auto* self = static_cast<State*>(data);
  // A first launch given an address opens too: the shell has made it the
  // window's first address already, so it starts like any other.
  if (!self->ready) {
    activate(application, data);
    return;
  }
  // Launches hand over one address, and the launcher's token with it.
  if (count > 0 && self->request.on_open && !self->windows.empty()) {
    GCharPtr uri(g_file_get_uri(files[0]));
    if (auto address = self->request.on_open(uri.get())) self->windows.front()->load_address(*address);
  }
  self->present_windows(incoming_launch_token(self->app.get()));
}

GtkPlatform::GtkPlatform(GtkOptions options) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
}

GtkPlatform::~GtkPlatform() {
  // The windows go first: they hold the web context and the application.
  state_->windows.clear();
  state_->appearance.reset();
}

std::expected<int, std::string> GtkPlatform::run(RunRequest request) {
  State& s = *state_;
  s.request = std::move(request);
  if (auto menu = check_linux_menu(s.request.menu); !menu) return std::unexpected(menu.error());
  // The desktop ties windows, the desktop entry and notifications together
  // by the identifier: it is the window class (set before GTK starts), the
  // application id and the icon's name.
  g_set_prgname(s.request.identifier.c_str());
  g_set_application_name(s.request.application_name.c_str());
  const std::string launcher_token = launcher_token_from_environment();
  adopt_activation_token();
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open a display (is DISPLAY set?)");
  gtk_window_set_default_icon_name(s.request.identifier.c_str());
  const freedesktop::SessionBusWatch session_bus(s.options.write_error_line);  // the run outlives the bus
  const bool unique = s.options.single_instance && g_application_id_is_valid(s.request.identifier.c_str());
  s.app.reset(token_carrying_application_new(
      unique ? s.request.identifier.c_str() : nullptr,
      static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN |
                                     (unique ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE)),
      launcher_token));
  if (!s.app) return std::unexpected("cannot create the application");
  s.activation = SignalConnection(s.app.get(), "activate", G_CALLBACK(State::activate), &s);
  if (unique) {
    if (auto stranger = s.name_held_by_stranger()) return std::unexpected(*stranger);
  }
  s.opening = SignalConnection(s.app.get(), "open", G_CALLBACK(State::open), &s);
  // The process's own arguments are never handed on: the shell has read
  // them already. What GApplication gets is the address decided on, if any:
  // a second launch opens it in the running instance (or only activates
  // that) and ends with 0.
  std::string program = s.request.identifier;
  std::vector<char*> arguments{program.data()};
  std::string address = s.request.address.value_or("");
  if (s.request.address) arguments.push_back(address.data());
  arguments.push_back(nullptr);
  // The session ends its programs with SIGTERM at log-out, a terminal with
  // SIGINT or SIGHUP: the shell then ends as when its window closes, so
  // that it leaves nothing behind (unfinished downloads' files, the count on
  // the launcher) and says it ended well.
  std::vector<guint> endings;
  for (const int ending : {SIGTERM, SIGINT, SIGHUP}) {
    endings.push_back(g_unix_signal_add(
        ending,
        [](gpointer state) -> gboolean {
          static_cast<State*>(state)->exit(0);
          return G_SOURCE_CONTINUE;
        },
        &s));
  }
  const int status =
      g_application_run(G_APPLICATION(s.app.get()), static_cast<int>(arguments.size()) - 1, arguments.data());
  for (const guint source : endings) g_source_remove(source);
  if (s.run_error) return std::unexpected(*s.run_error);
  if (status != 0 && s.exit_code == 0) return status;
  return s.exit_code;
}

}  // namespace veltrano::platform::gtk
