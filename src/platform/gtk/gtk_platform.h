#pragma once
// The Linux platform layer: a GTK application main loop, GTK windows holding
// WebKitGTK web views.
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell.h"

namespace veltrano::platform::gtk {

// Knobs for developer tools such as the page driver. The shell itself runs
// with the defaults.
struct GtkOptions {
  // A second launch on the same session bus hands over to the running
  // instance. Tools that run beside the shell (each with its own HOME) turn
  // this off; the data store's lock still keeps one process per store.
  bool single_instance = true;
  // Load this HTML as if it had been served from the window's address,
  // instead of fetching that address.
  std::optional<std::string> initial_html;
  // Route every request through this proxy (e.g. "http://127.0.0.1:8080").
  std::optional<std::string> proxy;
  // Accept any TLS certificate. For a local test server only: the shell
  // itself never sets this.
  bool ignore_tls_errors = false;
  // Fake cameras and microphones in place of the machine's, for tests: the
  // shell itself never sets this.
  bool mock_capture_devices = false;
  // The memory, in megabytes, at which the engine ends a web content
  // process; a share of the machine's memory when empty.
  std::optional<unsigned> web_memory_limit_mb;
  // Where the platform's own diagnostic lines go: the shell's one writer to
  // standard error. Empty: they are dropped.
  std::function<void(std::string_view line)> write_error_line;
  // Observers, called on the main thread after the shell's own handling.
  std::function<void(const std::string& uri, bool allowed)> on_navigation;
  std::function<void(const std::string& uri, PageLoadPhase)> on_page_load;
  std::function<void(WebKitWebView*)> on_web_view_created;
  // Each permission question as the window shows it.
  std::function<void(const std::string& question)> on_permission_question;
  // What the find bar says, each time it changes.
  std::function<void(const std::string& status)> on_find_status;
  // The labels of each right-click menu as shown ("" for a separator).
  std::function<void(const std::vector<std::string>& labels)> on_context_menu;
};

class GtkPlatform final : public Platform {
 public:
  explicit GtkPlatform(GtkOptions options = {});
  ~GtkPlatform() override;
  std::expected<int, std::string> run(RunRequest request) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace veltrano::platform::gtk
