#pragma once
// What the page bridge needs of a web view: script evaluation, scripts at
// document start, and the two transports a page can reach native code by
// (the "ipc" custom scheme and the "ipc" message handler). Neutral: no
// toolkit type crosses this line.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano::platform {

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
using SchemeHandler = std::function<void(std::weak_ptr<WebView>, SchemeRequest, SchemeResponder)>;

// One string posted to the "ipc" message handler.
struct PostedMessage {
  std::string body;
  std::string frame_url;  // address of the frame that posted it
  bool from_main_frame = false;
};
// Answers one posted message with a text handed to the page script that
// posted it, which reads it. Callable from any thread, at most once; the
// answer is handed to the main loop. Destroying it unanswered leaves the
// page's side with nothing to read.
using MessageReply = std::function<void(std::string)>;
using MessageHandler = std::function<void(std::weak_ptr<WebView>, PostedMessage, MessageReply)>;

}  // namespace veltrano::platform
