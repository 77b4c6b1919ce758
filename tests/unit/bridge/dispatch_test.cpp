// The runtime end to end, through both transport handlers, with commands on
// real worker threads.
#include <gtest/gtest.h>

#include <condition_variable>
#include <regex>

#include "bridge/bridge_message.h"
#include "bridge/bridge_runtime.h"
#include "bridge/message_answer.h"
#include "bridge/shell_grants.h"
#include "recording_web_view.h"
#include "support/json_decode.h"
#include "url/percent.h"

namespace veltrano::bridge {
namespace {

using nlohmann::json;
using testing::RecordingWebView;

// Collects what the runtime answers, from whichever thread.
template <class T>
class Inbox {
 public:
  // Notifies while the lock is still held, so a waiter cannot return, and perhaps destroy the
  // inbox, before notify_all has finished.
  void put(T value) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(value));
    arrived_.notify_all();
  }
  // Waits for the n-th item (1-based); fails the test after a generous
  // deadline rather than hanging.
  T wait(std::size_t n = 1) {
    std::unique_lock lock(mutex_);
    // The predicate looks at the count, not at the signal: an item that arrived earlier returns at
    // once, and a spurious wake-up goes back to waiting.
    const bool ok = arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return items_.size() >= n; });
    EXPECT_TRUE(ok) << "no answer arrived";
    // Hands out a copy and leaves the item in place, so the same position can be read again. After
    // a timeout the result is a default-constructed T, which T must therefore allow.
    return ok ? items_[n - 1] : T{};
  }
  // Counts what has arrived so far. It proves that nothing more will come only once the runtime
  // can no longer answer.
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<T> items_;
};

struct Runtime : ::testing::Test {
  // Written on the main thread for a scheme request, by the message line's
  // steps for a posted message (one at a time); read once those are done.
  std::vector<std::string> error_lines;
  std::shared_ptr<RecordingWebView> view = std::make_shared<RecordingWebView>("main");
  std::shared_ptr<BridgeRuntime> runtime;
  Inbox<CommandCall> calls;  // what the recording command saw

  // A failed ASSERT here is fatal, and GoogleTest then skips the test body, so no test runs with a
  // null runtime.
  void SetUp() override {
    auto key = InvokeKey::generate();
    ASSERT_TRUE(key);
    auto grants = shell_grant_table("veltrano.com");
    ASSERT_TRUE(grants) << grants.error();

    PluginRegistry plugins;
    // This plug-in is registered although the grants do not cover its command, which lets a test
    // tell "not allowed" from "not found".
    Plugin opener{"opener", {}};
    opener.commands.emplace("open_url", json_command([](const CommandCall&) { return json(nullptr); }));
    ASSERT_TRUE(plugins.add(std::move(opener)));
    Plugin notification{"notification", {}};
    notification.commands.emplace("notify", [this](CommandCall call, Responder respond) {
      // The call is recorded before the answer goes out, so a test that has the answer also finds
      // the call.
      calls.put(call);
      respond(BridgeResult::json("null"));
    });
    notification.commands.emplace("is_permission_granted",
                                  json_command([](const CommandCall&) { return json(true); }));
    // Fails on purpose and echoes its arguments, so a test can follow both the error path and the
    // request body.
    notification.commands.emplace("request_permission", json_command([](const CommandCall& call) {
                                    return std::expected<json, std::string>(
                                        std::unexpected("refused " + call.args().dump()));
                                  }));
    notification.commands.emplace("show", [](CommandCall, Responder respond) {
      respond(BridgeResult::bytes(std::string("\x01\x02", 2)));
    });
    // Streams one message too large to push, over the channel in "onEvent".
    notification.commands.emplace("batch", [](CommandCall call, Responder respond) {
      // A missing "onEvent" becomes a JSON null and is left to call.channel() to judge. value()
      // throws on anything but an object, so the arguments must be one.
      auto channel = call.channel(call.args().value("onEvent", json()));
      if (!channel) return respond(BridgeResult::rejection(channel.error()));
      // 9000 digits and two brackets make 9002 bytes, above the 8191 that a channel still pushes,
      // so the text goes through the queue.
      channel->send_json("[" + std::string(9000, '7') + "]");
      respond(BridgeResult::json("null"));
    });
    ASSERT_TRUE(plugins.add(std::move(notification)));
    // A second plug-in with a name already in use must be refused.
    EXPECT_FALSE(plugins.add(Plugin{"opener", {}}));

    // Key, grants and plug-ins are moved into the runtime, so from here on the key can be read
    // only through runtime->key(). The frontend URL decides which origin counts as local content.
    runtime = BridgeRuntime::create({
        .key = std::move(*key),
        .grants = std::move(*grants),
        .plugins = std::move(plugins),
        .frontend = *url::parse("https://app.veltrano.com/"),
        .write_error_line = [this](std::string_view line) { error_lines.emplace_back(line); },
        .worker_threads = 2,
    });
  }

  std::string key() const { return std::string(runtime->key().text()); }

  platform::SchemeRequest post(std::string_view command, std::string origin = "https://veltrano.com",
                               std::string body = "{}") {
    // The command is a single path segment, so its reserved characters are escaped:
    // "plugin:notification|notify" becomes "plugin%3Anotification%7Cnotify".
    std::string path;
    url::utf8_percent_encode(command, url::EncodeSet::component, path);
    // The order of the headers matters to the tests, which replace or erase them by position: 1 is
    // the invoke key and 3 is the callback id.
    return {.method = "POST",
            .uri = "ipc://localhost/" + path,
            .headers = {{"Content-Type", "application/json"},
                        {"Shell-Invoke-Key", key()},
                        {"Origin", std::move(origin)},
                        {"Shell-Callback", "1"},
                        {"Shell-Error", "2"}},
            .body = std::move(body)};
  }

  // Sends one scheme request and returns its answer.
  platform::SchemeResponse send(platform::SchemeRequest request) {
    // Each request gets its own inbox, so answers to different requests cannot be mixed up. The
    // handler may answer from a worker thread, hence the wait.
    Inbox<platform::SchemeResponse> answers;
    runtime->scheme_handler()(view, std::move(request), [&](platform::SchemeResponse r) { answers.put(r); });
    return answers.wait();
  }

  std::string header(const platform::SchemeResponse& r, std::string_view name) {
    const HeaderMap headers(r.headers);
    auto value = headers.find(name);
    // "<absent>" keeps a missing header apart from an empty one. The value is copied out while the
    // local map still exists.
    return value ? std::string(*value) : "<absent>";
  }

  // Refusals need these headers as much as successes do: without them a browser would hide the
  // answer, and with it the error text, from a page of another origin.
  void expect_cors(const platform::SchemeResponse& r) {
    EXPECT_EQ(header(r, "access-control-allow-origin"), "*");
    EXPECT_EQ(header(r, "access-control-expose-headers"), "Shell-Response");
  }
};

TEST_F(Runtime, AnswersSchemeRequestsByOutcome) {
  struct Case {
    std::string label;
    platform::SchemeRequest request;
    int status;
    std::string content_type;
    std::string shell_response;
    std::string body;
  };
  auto with_method = [&](std::string method) {
    auto r = post("plugin:notification|notify");
    r.method = std::move(method);
    return r;
  };
  auto without_key = post("plugin:notification|notify");
  // Position 1 is the invoke key. Leaving it out makes the request malformed and earns a 500,
  // whereas a wrong key gets no answer at all.
  without_key.headers.erase(without_key.headers.begin() + 1);

  // Once a request is well formed, its outcome travels with status 200 and Shell-Response says
  // "ok" or "error"; 405 and 500 are plain text without that header. Grants are checked before the
  // registry: the registered opener command is refused by the ACL, while the granted "cancel" gets
  // as far as "not found". "plugin:notification" splits into a plug-in and an empty command, and
  // is refused as well. "hello" is allowed from the frontend's origin only.
  const Case cases[] = {
      {"granted command", post("plugin:notification|is_permission_granted"), 200, "application/json", "ok", "true"},
      {"byte answer", post("plugin:notification|show"), 200, "application/octet-stream", "ok",
       std::string("\x01\x02", 2)},
      {"command failure", post("plugin:notification|request_permission", "https://veltrano.com", R"({"a":1})"), 200,
       "application/json", "error", R"("refused {\"a\":1}")"},
      {"granted but not implemented", post("plugin:notification|cancel"), 200, "application/json", "error",
       R"("Command cancel not found")"},
      {"granted name without a command", post("plugin:notification"), 200, "application/json", "error",
       R"("Command plugin:notification not allowed by ACL")"},
      {"registered but not granted", post("plugin:opener|open_url"), 200, "application/json", "error",
       R"("Command plugin:opener|open_url not allowed by ACL")"},
      {"unknown plug-in", post("plugin:event|listen"), 200, "application/json", "error",
       R"("Command plugin:event|listen not allowed by ACL")"},
      {"own command from a remote page", post("hello"), 200, "application/json", "error",
       R"("Command hello not allowed by ACL")"},
      {"own command from local content", post("hello", "https://app.veltrano.com"), 200, "application/json", "error",
       R"("Command hello not found")"},
      {"other method", with_method("GET"), 405, "text/plain", "<absent>", "only POST and OPTIONS are allowed"},
      {"lower-case post", with_method("post"), 405, "text/plain", "<absent>", "only POST and OPTIONS are allowed"},
      {"malformed request", without_key, 500, "text/plain", "<absent>", "missing Shell-Invoke-Key header"},
      {"options", with_method("OPTIONS"), 200, "<absent>", "<absent>", ""},
  };
  for (const Case& c : cases) {
    auto answer = send(c.request);
    EXPECT_EQ(answer.status, c.status) << c.label;
    EXPECT_EQ(header(answer, "content-type"), c.content_type) << c.label;
    EXPECT_EQ(header(answer, "Shell-Response"), c.shell_response) << c.label;
    EXPECT_EQ(answer.body, c.body) << c.label;
    expect_cors(answer);
  }
  // The requests carry custom headers, so a browser asks with OPTIONS first and needs this answer
  // before it sends the POST.
  EXPECT_EQ(header(send(with_method("OPTIONS")), "access-control-allow-headers"), "*");
  // Refusals and malformed requests are told to the caller alone; an error line is kept for a
  // wrong key.
  EXPECT_TRUE(error_lines.empty());
}

TEST_F(Runtime, HandsTheCommandItsCallAndGrants) {
  // Two labels in front of the domain must still match the wildcard pattern checked below.
  auto request = post("plugin:notification|notify", "https://a.b.veltrano.com", R"({"options":{"title":"t"}})");
  request.headers.push_back({"X-Extra", "yes"});
  EXPECT_EQ(send(std::move(request)).body, "null");
  // Does not really wait, because the command stored its call before it answered.
  CommandCall call = calls.wait();
  // The plug-in prefix has been taken off by the time the command sees its name.
  EXPECT_EQ(call.command, "notify");
  EXPECT_EQ(call.args(), json::parse(R"({"options":{"title":"t"}})"));
  EXPECT_EQ(call.request.headers.find("x-extra"), "yes");
  // Only the grant that matched is handed over, not the whole table.
  ASSERT_EQ(call.grants.size(), 1u);
  EXPECT_EQ(std::get<RemoteCaller>(call.grants[0]->caller).pattern->text(), "https://*.veltrano.com");
  EXPECT_EQ(call.web_view.lock(), view);
}

TEST_F(Runtime, AWrongKeyGetsNoAnswerAndOneLineWithoutTheKey) {
  auto request = post("plugin:notification|notify");
  // Position 1 is the invoke key, as laid out in post().
  request.headers[1].value = "aaaaaaaaaaaaaaaaaaaa";
  // Checked before the grants: an ungranted command with a wrong key is
  // dropped, not refused.
  auto ungranted = post("plugin:opener|open_url");
  // The right key with one more character must fail too, so comparing a prefix would not do.
  ungranted.headers[1].value = key() + "x";

  for (auto* r : {&request, &ungranted}) {
    bool answered = false;
    // The responder holds a copy of the token. Once the test gives up its own, the weak pointer
    // tells whether any copy of the responder is still kept somewhere.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> alive = token;
    runtime->scheme_handler()(view, *r, [&answered, token](platform::SchemeResponse) { answered = true; });
    token.reset();
    // Can be checked without waiting, because the key is judged on the dispatching thread before
    // the handler returns.
    EXPECT_FALSE(answered);
    EXPECT_TRUE(alive.expired()) << "the responder must be dropped, not kept pending";
  }
  // One line for each of the two requests. Reading the vector needs no lock, since it is written
  // on this thread.
  EXPECT_EQ(error_lines, std::vector<std::string>(2, std::string(wrong_key_line)));
  for (const auto& line : error_lines) {
    EXPECT_EQ(line.find(key()), std::string::npos);
    EXPECT_TRUE(line.starts_with("veltrano: "));
  }
  EXPECT_EQ(calls.size(), 0u);
}

TEST_F(Runtime, AGoneWebViewIsAnsweredWith500) {
  // The only shared pointer is a temporary, so the view is already gone when the statement ends.
  std::weak_ptr<platform::WebView> gone = std::make_shared<RecordingWebView>();
  Inbox<platform::SchemeResponse> answers;
  runtime->scheme_handler()(gone, post("plugin:notification|notify"),
                            [&](platform::SchemeResponse r) { answers.put(r); });
  auto answer = answers.wait();
  // Unlike a wrong key, a lost view is reported to the caller, with the CORS headers in place.
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.body, "failed to acquire webview reference");
  expect_cors(answer);
}

TEST_F(Runtime, ChannelDataTravelsThroughTheFetchCommand) {
  EXPECT_EQ(send(post("plugin:notification|batch", "https://veltrano.com", R"({"onEvent":"__CHANNEL__:77"})")).body,
            "null");
  // The end marker goes when the command lets go of its channel, which may
  // be just after it has answered.
  const auto scripts = view->wait_for(2);
  ASSERT_EQ(scripts.size(), 2u);
  std::smatch data_id;
  // The data id is random and has to be read from the script. The match points into scripts[0], so
  // the vector must outlive data_id.
  ASSERT_TRUE(std::regex_search(scripts[0], data_id, std::regex(R"(\((\d+), )"))) << scripts[0];
  EXPECT_EQ(scripts[0], channel_fetch_script(static_cast<std::uint32_t>(std::stoul(data_id[1])), 77, 0));
  EXPECT_EQ(scripts[1], "window.__SHELL_INTERNALS__.runCallback(77, { end: true, index: 1 })");

  // The page's fetch, from any origin, needs no grant; the data goes once,
  // and only to the web view the channel sent to.
  auto fetch = post("plugin:__SHELL_CHANNEL__|fetch", "https://elsewhere.example", "");
  // The data id goes in a header of its own; the body of the fetch stays empty.
  fetch.headers.push_back({"Shell-Channel-Id", data_id[1]});
  // The wrong view asks first. Were its request to remove the entry, the fetch by the right view
  // below would fail.
  auto other = std::make_shared<RecordingWebView>();
  Inbox<platform::SchemeResponse> answers;
  runtime->scheme_handler()(other, fetch, [&](platform::SchemeResponse r) { answers.put(r); });
  EXPECT_EQ(answers.wait().body, R"("data not found")");
  // The request is passed as a copy, because the same fetch is sent once more below.
  auto answer = send(fetch);
  EXPECT_EQ(header(answer, "Shell-Response"), "ok");
  EXPECT_EQ(answer.body, "[" + std::string(9000, '7') + "]");
  // The first successful fetch removed the entry.
  EXPECT_EQ(send(fetch).body, R"("data not found")");

  // The text after the prefix is no number, so the command rejects the call with the parser's own
  // message and opens no channel.
  EXPECT_EQ(send(post("plugin:notification|batch", "https://veltrano.com", R"({"onEvent":"__CHANNEL__:x"})")).body,
            R"("invalid channel ID")");
}

TEST_F(Runtime, ServesPostedMessagesWithAnswersByReply) {
  // Callback 5 is for success and 6 for failure, so the first element of an answer shows which way
  // a call went.
  auto message = [&](std::string_view command, std::string_view key_text) {
    return json{{"cmd", command},       {"callback", 5},
                {"error", 6},           {"payload", {{"options", json::object()}}},
                {"options", nullptr},   {"__SHELL_INVOKE_KEY__", key_text}}
        .dump();
  };
  Inbox<std::string> answers;
  auto reply = [&answers](std::string answer) { answers.put(std::move(answer)); };
  auto handler = runtime->message_handler();
  handler(view, {message("plugin:notification|is_permission_granted", key()), "https://veltrano.com/app", true}, reply);
  handler(view, {message("plugin:notification|get_active", key()), "https://veltrano.com/app", true}, reply);
  // The key is right, but no grant covers this origin, so the call is refused with an answer and
  // not dropped.
  handler(view, {message("plugin:notification|notify", key()), "https://evil.example/", false}, reply);
  // Text that cannot be parsed yields no callback id, yet it must still be answered.
  handler(view, {"{\"cmd\":", "https://veltrano.com/app", true}, reply);

  // Size is read only after the fourth answer is in; otherwise the loop below could stop too
  // early.
  answers.wait(4);
  std::vector<std::string> got;
  for (std::size_t n = 1; n <= answers.size(); ++n) got.push_back(answers.wait(n));
  // Two workers answer in no fixed order, so the answers are sorted and the expected list is
  // written in sorted order.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{
                     json_error_answer(json_decode::parse("{\"cmd\":").error()),
                     R"([5,true])",
                     R"([6,"Command get_active not found"])",
                     R"([6,"Command plugin:notification|notify not allowed by ACL"])",
                 }));
  // Answers travel by reply only: nothing is evaluated in the page.
  EXPECT_TRUE(view->scripts().empty());
}

TEST_F(Runtime, PostedMessagesAreRefusedInTheOrderTheyCame) {
  // Workers read posted messages side by side. A long message is read
  // while the short one after it is already done; its refusal must still
  // come first. Unread, ungranted and unknown commands all refuse.
  auto message = [&](std::string_view command, std::uint32_t error, std::size_t padding) {
    return json{{"cmd", command},
                {"callback", 0},
                {"error", error},
                {"payload", {{"padding", std::string(padding, 'p')}}},
                {"__SHELL_INVOKE_KEY__", key()}}
        .dump();
  };
  Inbox<std::string> answers;
  auto reply = [&answers](std::string answer) { answers.put(std::move(answer)); };
  auto handler = runtime->message_handler();
  constexpr std::uint32_t count = 300;
  std::vector<std::string> expected;
  for (std::uint32_t n = 1; n <= count; ++n) {
    const std::size_t padding = n % 2 ? 200000 : 0;
    switch (n % 3) {
      case 0:
        handler(view, {message("plugin:notification|get_active", n, padding), "https://veltrano.com/app", true}, reply);
        expected.push_back("[" + std::to_string(n) + R"(,"Command get_active not found"])");
        break;
      case 1:
        handler(view, {message("plugin:notification|notify", n, padding), "https://evil.example/", false}, reply);
        expected.push_back("[" + std::to_string(n) + R"(,"Command plugin:notification|notify not allowed by ACL"])");
        break;
      case 2:
        const std::string unread = message("plugin:notification|notify", n, padding) + "}";
        handler(view, {unread, "https://veltrano.com/app", true}, reply);
        expected.push_back(json_error_answer(json_decode::parse(unread).error()));
        break;
    }
  }
  answers.wait(count);
  std::vector<std::string> got;
  for (std::size_t n = 1; n <= answers.size(); ++n) got.push_back(answers.wait(n));
  EXPECT_EQ(got, expected);
}

TEST_F(Runtime, IgnoresPostedMessagesItCannotPlace) {
  auto handler = runtime->message_handler();
  const std::string good = json{{"cmd", "plugin:notification|notify"},
                                {"callback", 5},
                                {"error", 6},
                                {"payload", json::object()},
                                {"__SHELL_INVOKE_KEY__", key()}}
                               .dump();
  Inbox<std::string> answers;
  auto reply = [&answers](std::string answer) { answers.put(std::move(answer)); };
  // An opaque origin (a sandboxed frame) has no address to check.
  handler(view, {good, "null", false}, reply);
  // A view that is gone has nobody to answer.
  std::weak_ptr<platform::WebView> gone = std::make_shared<RecordingWebView>();
  handler(gone, {good, "https://veltrano.com/", true}, reply);
  // A wrong key is dropped and reported.
  auto wrong = json::parse(good);
  wrong["__SHELL_INVOKE_KEY__"] = "";
  handler(view, {wrong.dump(), "https://veltrano.com/", true}, reply);
  runtime->shutdown();  // runs what was posted, so nothing is still on its way

  EXPECT_TRUE(view->scripts().empty());
  EXPECT_EQ(answers.size(), 0u);
  EXPECT_EQ(error_lines, std::vector<std::string>{std::string(wrong_key_line)});
  EXPECT_EQ(calls.size(), 0u);
}

TEST_F(Runtime, TenThousandCallsInFlightAreEachAnsweredOnce) {
  // Both transports at once, every call sent before any answer is awaited:
  // each callback id must come back exactly once, whichever worker ran it.
  constexpr std::uint32_t calls_per_transport = 5000;
  Inbox<std::pair<std::uint32_t, std::string>> scheme_answers;  // callback id, body
  auto scheme = runtime->scheme_handler();
  auto message = runtime->message_handler();
  Inbox<std::string> message_answers;
  auto reply = [&message_answers](std::string answer) { message_answers.put(std::move(answer)); };
  for (std::uint32_t id = 1; id <= calls_per_transport; ++id) {
    auto request = post("plugin:notification|is_permission_granted");
    // Position 3 is the callback id header.
    request.headers[3].value = std::to_string(id);
    // The id is captured by value, since the answer may come when the loop has long moved on.
    scheme(view, std::move(request),
           [&scheme_answers, id](platform::SchemeResponse r) { scheme_answers.put({id, std::move(r.body)}); });
    message(view, {json{{"cmd", "plugin:notification|is_permission_granted"},
                        {"callback", id},
                        {"error", 0},
                        {"payload", json::object()},
                        {"__SHELL_INVOKE_KEY__", key()}}
                       .dump(),
                   "https://veltrano.com/app", true},
            reply);
  }
  // Waiting for the 5000th item means that this many have arrived, in whatever order.
  scheme_answers.wait(calls_per_transport);
  message_answers.wait(calls_per_transport);
  runtime->shutdown();  // every call has been answered by now; nothing more may come

  // One slot more than there are calls, so that the ids 1 to 5000 serve as indices; slot 0 stays
  // unused.
  std::vector<int> scheme_seen(calls_per_transport + 1), message_seen(calls_per_transport + 1);
  for (std::size_t n = 1; n <= scheme_answers.size(); ++n) {
    const auto [id, body] = scheme_answers.wait(n);
    ASSERT_EQ(body, "true") << "scheme call " << id;
    // at() throws on an id that was never sent, where [] would write outside the vector.
    ++scheme_seen.at(id);
  }
  for (std::size_t n = 1; n <= message_answers.size(); ++n) {
    const std::string answer = message_answers.wait(n);
    ASSERT_TRUE(answer.starts_with("[") && answer.ends_with(",true]")) << answer;
    // stoul stops at the first character that is no digit: "[17,true]" without its bracket gives
    // 17.
    ++message_seen.at(std::stoul(answer.substr(1)));
  }
  for (std::uint32_t id = 1; id <= calls_per_transport; ++id) {
    // A count of 0 means a lost answer and 2 a repeated one. The total alone could hide one of
    // each.
    ASSERT_EQ(scheme_seen[id], 1) << "scheme call " << id;
    ASSERT_EQ(message_seen[id], 1) << "message call " << id;
  }
  EXPECT_TRUE(error_lines.empty());
}

TEST(SplitPluginCommand, SplitsAtTheFirstBar) {
  struct Case {
    std::string_view command;
    std::optional<std::pair<std::string_view, std::string_view>> expected;
  };
  const Case cases[] = {
      {"plugin:notification|notify", std::pair{"notification", "notify"}},
      {"plugin:a|b|c", std::pair{"a", "b|c"}},
      {"plugin:a", std::pair{"a", ""}},
      {"plugin:|", std::pair{"", ""}},
      {"notify", std::nullopt},
      {"Plugin:a|b", std::nullopt},
  };
  for (const Case& c : cases) {
    auto split = split_plugin_command(c.command);
    ASSERT_EQ(split.has_value(), c.expected.has_value()) << c.command;
    if (split) {
      EXPECT_EQ(std::pair(split->plugin, split->command), *c.expected) << c.command;
    }
  }
}

}  // namespace
}  // namespace veltrano::bridge
