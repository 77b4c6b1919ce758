#pragma once
// What the shell needs of a desktop platform: an application with an event
// loop, a menu bar, one kind of window holding one web view, and two hooks.
// Everything here is neutral: no toolkit type crosses this line, and nothing
// of the shell's own folders comes in (only url/ and support/).
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/downloads.h"
#include "platform/menu_model.h"
#include "platform/page_recovery.h"
#include "platform/permissions.h"
#include "platform/web_view.h"
#include "platform/window_memory.h"
#include "platform/window_controls.h"
#include "url/url.h"

namespace veltrano::platform {

enum class PageLoadPhase { started, finished };

struct PageLoad {
  url::Url url;  // the web view's current address
  PageLoadPhase phase;
};

// Which document a navigation would replace.
enum class NavigationFrame {
  main,  // the window's top document
  sub,   // a frame inside it
  // The platform cannot tell. Such a platform keeps every sub-frame to the
  // addresses WindowRequest::subframe_sources admits, refusing the rest
  // itself before the hook is asked, so an address outside them reaching
  // the hook is the top document's.
  unknown,
};

// One navigation of any frame, or a server redirect of one, as the web view
// reports it before anything is fetched.
struct NavigationRequest {
  std::string address;  // as the web view has it; may not parse
  bool user_gesture = false;
  bool redirect = false;
  NavigationFrame frame = NavigationFrame::unknown;
};

// The hook's answer: let the navigation go on, or refuse it, and then
// perhaps load another address in the main frame in its place.
struct NavigationAnswer {
  bool allow = false;
  std::optional<std::string> load_instead;

  friend bool operator==(const NavigationAnswer&, const NavigationAnswer&) = default;
};

using NavigationHook = std::function<NavigationAnswer(const NavigationRequest&)>;
using PageLoadHook = std::function<void(WebView&, const PageLoad&)>;

// How a window looks and behaves. Sizes and positions are logical points.
struct WindowOptions {
  std::string label;
  std::string url;  // the first address loaded
  std::string title;
  double width = 0, height = 0;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<double> x, y;
  bool center = false;
  bool resizable = true;
  bool closable = true;
  bool decorations = true;
  bool fullscreen = false;
  bool maximized = false;
  bool focus = true;
  bool focusable = true;
  bool visible = true;
  bool always_on_top = false, always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  // The web view's settings.
  bool developer_tools = false;
  bool javascript = true;
  std::optional<std::string> user_agent;

  friend bool operator==(const WindowOptions&, const WindowOptions&) = default;
};

struct WindowRequest {
  WindowOptions window;
  NavigationHook navigation_hook;
  PageLoadHook page_load_hook;
  // Content-Security-Policy source expressions ("https://example.com:*",
  // "data:") naming what sub-frames may load. A platform that reports
  // NavigationFrame::unknown refuses sub-frame navigations to anything
  // else itself, without asking the hook; empty: no such limit.
  std::vector<std::string> subframe_sources;
  std::vector<InitScript> init_scripts;  // registered before the first load
  SchemeHandler ipc_scheme;              // empty: no "ipc" scheme
  MessageHandler ipc_message;            // empty: no "ipc" message handler
  LoadFailureHook load_failure_hook;     // empty: the view is left as it is
  ProcessEndHook process_end_hook;       // empty: the view is left as it is
  DownloadHooks downloads;               // empty: downloads are cancelled
  WindowMemory memory;                   // empty: opens as `window` says, keeps nothing
  PermissionHooks permissions;           // empty: every request refused
  WindowControls controls;               // empty: no shortcuts, the web view's own menu
};

// The running application, as the set-up step sees it.
class Application {
 public:
  virtual ~Application() = default;
  // Creates a window and its web view, which starts loading at once. Fails
  // when the platform cannot create them or the label is taken.
  virtual std::expected<void, std::string> create_window(WindowRequest request) = 0;
  // Asks the event loop to end; the process then exits with `code`.
  virtual void exit(int code) = 0;
};

using SetupStep = std::function<std::expected<void, std::string>(Application&)>;

struct RunRequest {
  // The application's identifier ("com.veltrano.desktop"): its program name
  // (the window class), application id and icon name on the desktop.
  std::string identifier;
  // Its display name (menu titles, About).
  std::string application_name;
  // The folder, under the user's data and cache folders, of the web view's
  // cookies and storage. One process at a time uses it.
  std::string data_directory_name;
  MenuBar menu;     // installed before the set-up step
  SetupStep setup;  // run once, at the ready moment
  // An address this launch was asked to show. When the application already
  // runs, it is handed to that instance and this run ends; otherwise the
  // run goes on as usual (the shell has made it the window's first address).
  std::optional<std::string> address;
  // In the running instance, an address a later launch handed over: the
  // answer is the address to load in the main window, or none to leave the
  // page as it is. The window comes forward either way, with the launch's
  // permission to take the focus.
  std::function<std::optional<std::string>(const std::string& address)> on_open;
};

class Platform {
 public:
  virtual ~Platform() = default;
  // Creates the event loop and runs it on the calling (main) thread until the
  // application is asked to exit; returns the exit code. Returns an error
  // when the loop cannot be started.
  virtual std::expected<int, std::string> run(RunRequest request) = 0;
};

}  // namespace veltrano::platform
