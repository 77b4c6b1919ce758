// Fuzzes the custom-scheme reader as a whole: a raw request goes through the
// bridge runtime the shell builds (the real grant table, the opener and
// notification plug-ins, command workers) down to the notification centre,
// and the answer comes back. Requests are written as
//   METHOD "\n" URI "\n" (NAME ":" VALUE "\n")* "\n" BODY
// and every "@KEY@" in them becomes this run's invoke key, so that inputs
// get past the key check.
//
// Checked: every request is answered exactly once, except a call with a
// wrong key, which is dropped with one line on standard error; every answer
// has the transport's form; what reaches the notification centre is
// well-formed text; nothing reaches the system opener, which no page is
// granted.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>

#include "bridge/bridge_runtime.h"
#include "bridge/header_map.h"
#include "bridge/scheme_request_decoding.h"
#include "bridge/shell_grants.h"
#include "fuzz_target.h"
#include "input_lines.h"
#include "shell/build_config.h"
#include "shell/context.h"
#include "shell/shell_parts.h"
#include "support/json_decode.h"
#include "urlpattern/regex_unicode.h"

namespace veltrano::fuzz {
namespace {

constexpr std::string_view key_placeholder = "@KEY@";

bool well_formed(std::string_view text) { return regex::to_well_formed(text) == text; }

// Confirms every notification at once, as a prompt server would.
class ConfirmingCentre final : public notifications::NotificationCenter {
 public:
  void set_delegate(notifications::DeliveryDelegate* delegate) override {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
  }
  void deliver(notifications::PostedNotification notification) override {
    check(well_formed(notification.title) && well_formed(notification.body));
    std::lock_guard lock(mutex_);
    if (delegate_) delegate_->delivered(notification.identifier);
  }
  void remove_delivered(const support::Uuid&) override {}

 private:
  std::mutex mutex_;
  notifications::DeliveryDelegate* delegate_ = nullptr;
};

class SilentWebView final : public platform::WebView {
 public:
  std::string_view label() const override { return "main"; }
  std::expected<void, std::string> evaluate_script(std::string) override { return {}; }
};

// The runtime and its plug-ins, built once for the whole run.
struct Shell {
  ApplicationContext context = *build_context();
  ConfirmingCentre centre;
  notifications::NotificationDelivery delivery{centre, std::nullopt};
  notifications::NotificationCommands commands{delivery, context.config.product_name};
  std::atomic<int> error_lines = 0;
  std::shared_ptr<platform::WebView> view = std::make_shared<SilentWebView>();
  std::shared_ptr<bridge::BridgeRuntime> runtime;

  Shell() {
    bridge::PluginRegistry plugins;
    plugins.add(opener_plugin({
        .open = [](std::string_view, std::optional<std::string_view>) -> std::expected<void, opener::OpenerError> {
          invariant_broken();
        },
        .reveal = [](const std::vector<std::string>&) -> std::expected<void, opener::OpenerError> {
          invariant_broken();
        },
    }));
    plugins.add(notification_plugin(commands));
    runtime = bridge::BridgeRuntime::create({
        .key = *bridge::InvokeKey::generate(),
        .grants = *bridge::shell_grant_table(build::home_domain),
        .plugins = std::move(plugins),
        .frontend = context.frontend_location,
        .write_error_line = [this](std::string_view) { ++error_lines; },
        .worker_threads = 1,
    });
  }
  ~Shell() { runtime->shutdown(); }
};

Shell& shell() {
  static Shell instance;
  return instance;
}

std::string with_key(std::string_view text) {
  std::string out;
  for (std::size_t at; (at = text.find(key_placeholder)) != text.npos; text.remove_prefix(at + key_placeholder.size())) {
    out.append(text.substr(0, at));
    out.append(shell().runtime->key().text());
  }
  return out.append(text);
}

platform::SchemeRequest read_request(std::string_view text) {
  platform::SchemeRequest request;
  request.method = take_line(text);
  request.uri = with_key(take_line(text));
  while (!text.empty()) {
    const std::string_view line = take_line(text);
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    request.headers.push_back({std::string(line.substr(0, colon)),
                               colon == line.npos ? std::string() : with_key(line.substr(colon + 1))});
  }
  request.body = with_key(text);
  return request;
}

// What came back for one request: the answers, and whether every copy of
// the responder is gone (the request is finished with).
struct Outcome {
  std::mutex mutex;
  std::condition_variable changed;
  int answers = 0;
  platform::SchemeResponse response;
  bool released = false;
};

struct ReleaseMark {
  std::shared_ptr<Outcome> outcome;
  ~ReleaseMark() {
    std::lock_guard lock(outcome->mutex);
    outcome->released = true;
    outcome->changed.notify_all();
  }
};

void check_response(const platform::SchemeResponse& response) {
  const bridge::HeaderMap headers(response.headers);
  check(headers.find("access-control-allow-origin") == "*");
  if (response.status != 200) {
    check(headers.find(bridge::header::content_type) == "text/plain" && !response.body.empty());
    return;
  }
  const auto outcome = headers.find(bridge::header::response);
  if (!outcome) return;  // the answer to OPTIONS
  check(*outcome == "ok" || *outcome == "error");
  if (headers.find(bridge::header::content_type) == bridge::json_type) {
    check(json_decode::parse(response.body).has_value());
  }
}

}  // namespace

std::vector<std::string> seeds() {
  const std::string head = "POST\nipc://localhost/plugin%3Anotification%7Cnotify\n";
  const std::string headers =
      "Content-Type:application/json\nShell-Invoke-Key:@KEY@\nOrigin:https://veltrano.com\nShell-Callback:1\n"
      "Shell-Error:2\n";
  return {
      head + headers + "\n{\"options\":{\"title\":\"T\",\"body\":\"B\",\"sound\":\"ping\"}}",
      head + headers + "\n{\"options\":[1,null,\"t\",\"b\",null,null,null,null,null,false,null,[],null,null,null]}",
      head + headers + "\n{\"options\":{\"schedule\":{\"at\":{\"date\":\"2024-05-01T12:34:56Z\"}}}}",
      head + headers + "\n{}",
      "POST\n/plugin%3Anotification%7Cis_permission_granted\n" + headers + "\n",
      "POST\n/plugin:notification|request_permission\n" + headers + "\nnull",
      "POST\n/plugin:notification|get_active\n" + headers + "\n[]",
      "POST\n/plugin:opener|open_url\n" + headers + "\n{\"url\":\"https://example.com\"}",
      "POST\n/plugin:opener|open_url\nContent-Type:application/json\nShell-Invoke-Key:@KEY@\n"
      "Origin:https://app.veltrano.com\nShell-Callback:1\nShell-Error:2\n\n{\"url\":\"https://example.com\"}",
      "POST\n/plugin:__SHELL_CHANNEL__|fetch\nShell-Channel-Id:7\n" + headers + "\n",
      "POST\n/plugin:notification|notify\nContent-Type:application/octet-stream\n" + headers + "\n\x01\x02",
      "POST\n/plugin:notification|notify\nContent-Type:application/json\nShell-Invoke-Key:wrong\n"
      "Origin:https://veltrano.com\nShell-Callback:1\nShell-Error:2\n\n{}",
      "POST\n/plugin:notification|notify\n" + headers + "Origin:https://evil.example\n\n{}",
      "OPTIONS\n/x\n\n",
      "GET\n/x\n" + headers + "\n",
  };
}

std::vector<std::string> dictionary() {
  return {"@KEY@", "Content-Type:", "Shell-Callback:", "Shell-Error:", "Origin:", "Shell-Invoke-Key:",
          "Shell-Channel-Id:", "application/json", "application/octet-stream", "plugin:", "notification|", "opener|",
          "__SHELL_CHANNEL__|fetch", "notify", "https://veltrano.com", "https://app.veltrano.com",
          "https://a.veltrano.com", "http://veltrano.com", "null", "%7C", "%3A", "\"options\":", "\"title\":",
          "\"body\":", "\"\\ud800\"", "4294967296", "\n"};
}

}  // namespace veltrano::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrano;
  auto& shell = fuzz::shell();
  const int lines_before = shell.error_lines;
  auto request = fuzz::read_request(std::string_view(reinterpret_cast<const char*>(data), size));

  auto outcome = std::make_shared<fuzz::Outcome>();
  {
    auto mark = std::make_shared<fuzz::ReleaseMark>(outcome);
    shell.runtime->scheme_handler()(shell.view, std::move(request),
                                    [outcome, mark](platform::SchemeResponse response) {
                                      std::lock_guard lock(outcome->mutex);
                                      ++outcome->answers;
                                      outcome->response = std::move(response);
                                      outcome->changed.notify_all();
                                    });
  }
  std::unique_lock lock(outcome->mutex);
  // A request left hanging is a fault too; the deadline only keeps the run
  // from hanging with it.
  fuzz::check(outcome->changed.wait_for(lock, std::chrono::seconds(10), [&] { return outcome->released; }));
  const int lines = shell.error_lines - lines_before;
  if (outcome->answers == 0) {
    fuzz::check(lines == 1);  // only a wrong key drops a call
    return 0;
  }
  fuzz::check(outcome->answers == 1 && lines == 0);
  fuzz::check_response(outcome->response);
  return 0;
}
