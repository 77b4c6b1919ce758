#pragma once
// What the shell needs of a desktop platform: an application with an event
// loop, one kind of window holding one web view, two hooks, script
// evaluation, scripts at document start, and the two bridge transports.
// Everything here is neutral: no toolkit type crosses this line.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/config.h"
#include "url/url.h"

namespace veltrano {
struct ApplicationContext;
}

namespace veltrano::platform {

enum class PageLoadPhase { started, finished };

struct PageLoad {
  url::Url url;  // the web view's current address
  PageLoadPhase phase;
};

class WebView {
 public:
  virtual ~WebView() = default;
  virtual std::string_view label() const = 0;
  // Starts evaluating `source` in the main frame's current document. Fails
  // only when the evaluation cannot be started; what the script does or
  // throws is not reported. May be called from any thread: off the main
  // thread the evaluation is handed to the main loop. The text is taken by
  // value so that a large result script moves there instead of being copied.
  virtual std::expected<void, std::string> evaluate_script(std::string source) = 0;
};

// Allow (true) or refuse (false) a navigation to a parsed address.
using NavigationHook = std::function<bool(const url::Url&)>;
using PageLoadHook = std::function<void(WebView&, const PageLoad&)>;

struct InitScript {
  std::string source;
  bool main_frame_only = true;
};

struct Header {
  std::string name;
  std::string value;
  friend bool operator==(const Header&, const Header&) = default;
};

// One request to the "ipc" custom scheme.
struct SchemeRequest {
  std::string method;
  std::string uri;  // as requested, still percent-encoded
  std::vector<Header> headers;
  std::string body;  // empty when the request had none
};

struct SchemeResponse {
  int status = 200;
  std::vector<Header> headers;
  std::string body;
};

// Answers one scheme request. Callable from any thread, at most once; the
// answer is handed to the main loop. Destroying it unanswered leaves the
// request pending in the page.
using SchemeResponder = std::function<void(SchemeResponse)>;
using SchemeHandler =
    std::function<void(std::weak_ptr<WebView>, SchemeRequest, SchemeResponder)>;

// One string posted to the "ipc" message handler.
struct PostedMessage {
  std::string body;
  std::string frame_url;  // address of the frame that posted it
  bool from_main_frame = false;
};
using MessageHandler = std::function<void(std::weak_ptr<WebView>, PostedMessage)>;

struct WindowRequest {
  config::WindowConfig window;  // the set-up step's private copy of the entry
  NavigationHook navigation_hook;
  PageLoadHook page_load_hook;
  std::vector<InitScript> init_scripts;  // registered before the first load
  SchemeHandler ipc_scheme;              // empty: no "ipc" scheme
  MessageHandler ipc_message;            // empty: no "ipc" message handler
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

enum class AppEvent { ready, window_close_requested, window_destroyed, exit_requested, exit, reopen, opened };

using SetupStep = std::function<std::expected<void, std::string>(Application&)>;

struct RunRequest {
  const ApplicationContext* context = nullptr;
  SetupStep setup;                          // run once, at the ready moment
  std::function<void(AppEvent)> on_event;  // the run handler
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
