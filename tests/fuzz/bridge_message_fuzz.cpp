// Fuzzes the post-message transport's reader, and writes whatever it makes
// of the input into the scripts that go back to the page.
#include <string_view>

#include "bridge/bridge_message.h"
#include "bridge/message_answer.h"
#include "bridge/result_script.h"
#include "fuzz_target.h"
#include "script_string_reader.h"

namespace veltrano::fuzz {

std::vector<std::string> seeds() {
  return {
      R"({"cmd":"plugin:notification|notify","callback":1,"error":2,"payload":{"options":{"title":"t"}},)"
      R"("options":{"headers":{"X-A":"b"},"customProtocolIpcBlocked":true},"__SHELL_INVOKE_KEY__":"k"})",
      R"({"cmd":"x","callback":4294967295,"error":0,"payload":[1,2,3],"options":null,"__SHELL_INVOKE_KEY__":""})",
      R"({"cmd":"x","callback":1,"error":2,"payload":"it's \u2028","__SHELL_INVOKE_KEY__":"k"})",
      R"([{"cmd":1}])",
  };
}

std::vector<std::string> dictionary() {
  return {"\"cmd\":", "\"callback\":", "\"error\":", "\"payload\":", "\"options\":", "\"headers\":",
          "\"__SHELL_INVOKE_KEY__\":", "null", "true", "-1", "1.5", "4294967296", "1e999", "\"\\u0000\"",
          "\"\\ud800\"", "\xe2\x80\xa8", "\xff", "'", "\\", "[", "{", "}", "]", ","};
}

}  // namespace veltrano::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrano;
  static const url::Url frame = *url::parse("https://veltrano.com/app");
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto request = bridge::parse_bridge_message(text, frame);
  if (!request) {
    const std::string answer = bridge::json_error_answer(request.error());
    fuzz::check(answer.starts_with("\"JSON error: ") && answer.ends_with("\""));
    return 0;
  }
  // The payload as the page would get it back. With no room for literals,
  // an object or array takes the JSON.parse('...') form, whose string must
  // read back as exactly the payload.
  const std::string payload = bridge::to_json_text(std::get<nlohmann::json>(request->body));
  const std::string script = bridge::result_script(request->callback, payload, {.literal_max_bytes = 0});
  const std::string head = "window.__SHELL_INTERNALS__.runCallback(" + std::to_string(request->callback) + ", ";
  fuzz::check(script.starts_with(head));
  if (payload.front() != '{' && payload.front() != '[') {
    fuzz::check(script == head + payload + ")");
    return 0;
  }
  const std::string open = head + "JSON.parse('";
  fuzz::check(script.starts_with(open) && script.ends_with("'))"));
  fuzz::check(fuzz::read_single_quoted(std::string_view(script).substr(open.size(), script.size() - open.size() - 3)) ==
              payload);
  return 0;
}
