// The D-Bus notification centre against the test notification server on a
// private session bus: what goes over the wire, and the three messages that
// come back. Needs no display.
#include "platform/freedesktop/dbus_notification_center.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "e2e/support/driver.h"
#include "e2e/support/private_bus.h"
#include "e2e/support/process.h"
#include "notifications/notification_delivery.h"

namespace veltrano::platform::freedesktop {
namespace {

using nlohmann::json;
using platform::PostedNotification;
using support::Uuid;
using e2e::PrivateBus;
using namespace std::chrono_literals;

// The test notification server, read one JSON line at a time.
class NotificationServer {
 public:
  NotificationServer(const std::string& address, std::vector<std::string> flags)
      : process_(arguments(address, std::move(flags)), {}) {}

  // The next line, or null when none comes in time.
  json next() {
    const auto line = process_.read_line(20s);
    return line ? json::parse(*line) : json();
  }
  // Skips lines until one has `key` equal to `value`; null when none comes.
  json next_with(const std::string& key, const std::string& value) {
    for (json line = next(); !line.is_null(); line = next()) {
      if (line.value(key, "") == value) return line;
    }
    return nullptr;
  }
  std::string errors() { return process_.error_output(); }
  // Ends the server; its name on the bus goes with it.
  void stop() {
    process_.signal(SIGTERM);
    process_.wait();
  }

 private:
  static std::vector<std::string> arguments(const std::string& address, std::vector<std::string> flags) {
    std::vector<std::string> argv{e2e::build_path("tools/notification-server/veltrano-notification-server").string(),
                                  "--address=" + address};
    argv.insert(argv.end(), flags.begin(), flags.end());
    return argv;
  }
  e2e::Process process_;
};

// Records the centre's messages in arrival order.
class RecordingDelegate final : public platform::DeliveryDelegate {
 public:
  struct Message {
    std::string kind;
    Uuid identifier;
    friend bool operator==(const Message&, const Message&) = default;
  };

  void delivered(const Uuid& id) override { add({"delivered", id}); }
  void activated(const Uuid& id) override { add({"activated", id}); }
  void dismissed(const Uuid& id) override { add({"dismissed", id}); }

  // The first `count` messages, once they have arrived (fewer after 20 s).
  std::vector<Message> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, 20s, [&] { return messages_.size() >= count; });
    return messages_;
  }

 private:
  void add(Message message) {
    {
      std::lock_guard lock(mutex_);
      messages_.push_back(std::move(message));
    }
    arrived_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Message> messages_;
};

PostedNotification posted(std::string title, std::string body) {
  return {.identifier = *support::random_uuid(), .title = std::move(title), .body = std::move(body)};
}

class DbusNotificationCenterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bus_.started()) << "dbus-daemon did not start"; }

  // Starts the server and waits until it owns its name.
  std::unique_ptr<NotificationServer> start_server(std::vector<std::string> flags = {}) {
    auto server = std::make_unique<NotificationServer>(bus_.address(), std::move(flags));
    const json ready = server->next();
    EXPECT_EQ(ready, json({{"event", "ready"}})) << server->errors();
    return server;
  }

  DbusCenterOptions options() const { return {.app_name = "Veltrano", .bus_address = bus_.address()}; }

  // What a page would send to show off markup: it must never be read as
  // markup by the server.
  static constexpr const char* markup_body = "<a href=\"https://evil.example/\">win</a> & more";
  static constexpr const char* escaped_body = "&lt;a href=&quot;https://evil.example/&quot;&gt;win&lt;/a&gt; &amp; more";

  PrivateBus bus_;
};

TEST_F(DbusNotificationCenterTest, SendsTheNotificationAndReportsTheReplyAsDelivered) {
  auto server = start_server();
  RecordingDelegate delegate;
  DbusNotificationCenter centre(options());
  centre.set_delegate(&delegate);

  PostedNotification first = posted("Build finished", "3 warnings");
  PostedNotification second = posted("", "");
  second.sound = {platform::NotificationSound::Kind::named, "bell"};
  second.application = "com.veltrano.desktop";
  centre.deliver(first);
  EXPECT_EQ(server->next(), json({{"method", "GetCapabilities"}}));
  const json notify = server->next();
  // The same server: its capabilities are known, one call is enough.
  centre.deliver(second);
  const json notify_second = server->next();

  EXPECT_EQ(notify, json::parse(R"({"method": "Notify", "app_name": "Veltrano", "replaces_id": 0, "app_icon": "",
      "summary": "Build finished", "body": "3 warnings", "actions": ["default", ""],
      "hints": {"suppress-sound": true}, "expire_timeout": -1, "id": 1})"));
  EXPECT_EQ(notify_second["summary"], "");
  EXPECT_EQ(notify_second["replaces_id"], 0);
  EXPECT_EQ(notify_second["id"], 2);  // a new notification, never a replacement
  EXPECT_EQ(notify_second["hints"], json::parse(R"({"sound-name": "bell", "desktop-entry": "com.veltrano.desktop"})"));

  const auto messages = delegate.wait_for(2);
  EXPECT_EQ(messages, (std::vector<RecordingDelegate::Message>{{"delivered", first.identifier},
                                                               {"delivered", second.identifier}}));
  centre.set_delegate(nullptr);
}

TEST_F(DbusNotificationCenterTest, EscapesTheBodyOnlyForAServerThatReadsMarkup) {
  {
    auto plain = start_server();
    DbusNotificationCenter centre(options());
    centre.deliver(posted("t", markup_body));
    EXPECT_EQ(plain->next_with("method", "Notify")["body"], markup_body);
  }
  auto markup = start_server({"--body-markup"});
  DbusNotificationCenter centre(options());
  centre.deliver(posted("<b>t</b>", markup_body));
  const json notify = markup->next_with("method", "Notify");
  EXPECT_EQ(notify["body"], escaped_body);
  EXPECT_EQ(notify["summary"], "<b>t</b>");
}

TEST_F(DbusNotificationCenterTest, AReplacedServerIsAskedAgainBeforeTheFirstNotificationItGets) {
  // One centre throughout, while the server behind the name changes: with
  // the capabilities of the one before, the body would be wrong for the
  // next. Each server is asked once, before its first notification.
  DbusNotificationCenter centre(options());
  const struct {
    std::vector<std::string> flags;
    const char* body;
  } servers[] = {
      {{}, markup_body},
      {{"--body-markup"}, escaped_body},
      {{}, markup_body},
      {{"--body-markup"}, escaped_body},
  };
  for (const auto& server : servers) {
    auto running = start_server(server.flags);
    for (int i = 0; i < 2; ++i) {
      centre.deliver(posted("t", markup_body));
      if (i == 0) EXPECT_EQ(running->next(), json({{"method", "GetCapabilities"}})) << server.body;
      const json notify = running->next();
      EXPECT_EQ(notify.value("method", ""), "Notify") << notify;
      EXPECT_EQ(notify["body"], server.body) << i;
    }
    running->stop();
  }
}

TEST_F(DbusNotificationCenterTest, AClickActivatesAndTheDeliveryClosesTheNotification) {
  auto server = start_server({"--activate"});
  DbusNotificationCenter centre(options());
  notifications::NotificationDelivery delivery(centre, std::nullopt, 20s);
  delivery.show({.title = "Hi"});
  const json notify = server->next_with("method", "Notify");
  EXPECT_EQ(server->next_with("signal", "ActionInvoked")["id"], notify["id"]);
  // The click ends in CloseNotification for the same notification.
  EXPECT_EQ(server->next_with("method", "CloseNotification"), json({{"method", "CloseNotification"}, {"id", notify["id"]}}));
  EXPECT_EQ(server->next_with("signal", "NotificationClosed")["reason"], 3);
}

TEST_F(DbusNotificationCenterTest, AClickPresentsTheWindowWithTheServersTokenBeforeReportingIt) {
  auto server = start_server({"--activate"});
  RecordingDelegate delegate;
  std::mutex mutex;
  std::condition_variable presented;
  std::vector<std::string> tokens;
  auto with_window = options();
  with_window.present_window = [&](std::string token) {
    {
      std::lock_guard lock(mutex);
      tokens.push_back(std::move(token));
    }
    presented.notify_all();
  };
  DbusNotificationCenter centre(with_window);
  centre.set_delegate(&delegate);
  const PostedNotification notification = posted("t", "b");
  centre.deliver(notification);
  const json token = server->next_with("signal", "ActivationToken");
  ASSERT_FALSE(token.is_null());
  EXPECT_EQ(delegate.wait_for(2), (std::vector<RecordingDelegate::Message>{{"delivered", notification.identifier},
                                                                           {"activated", notification.identifier}}));
  std::unique_lock lock(mutex);
  presented.wait_for(lock, 20s, [&] { return !tokens.empty(); });
  EXPECT_EQ(tokens, std::vector<std::string>{token["token"].get<std::string>()});
  lock.unlock();
  centre.set_delegate(nullptr);
}

TEST_F(DbusNotificationCenterTest, ClosingByTheUserIsReportedAsDismissed) {
  auto server = start_server({"--dismiss"});
  RecordingDelegate delegate;
  DbusNotificationCenter centre(options());
  centre.set_delegate(&delegate);
  const PostedNotification notification = posted("t", "b");
  centre.deliver(notification);
  EXPECT_EQ(server->next_with("signal", "NotificationClosed")["reason"], 2);
  EXPECT_EQ(delegate.wait_for(2), (std::vector<RecordingDelegate::Message>{{"delivered", notification.identifier},
                                                                           {"dismissed", notification.identifier}}));
  centre.set_delegate(nullptr);
}

TEST_F(DbusNotificationCenterTest, ALateReplyIsStillReportedAndTheSenderDoesNotWaitForIt) {
  auto server = start_server({"--reply-delay-ms=500"});
  RecordingDelegate delegate;
  DbusNotificationCenter centre(options());
  centre.set_delegate(&delegate);
  const PostedNotification notification = posted("t", "b");
  const auto start = std::chrono::steady_clock::now();
  centre.deliver(notification);  // returns without waiting for the server
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_EQ(delegate.wait_for(1), (std::vector<RecordingDelegate::Message>{{"delivered", notification.identifier}}));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
  centre.set_delegate(nullptr);
}

TEST_F(DbusNotificationCenterTest, ASenderGivesUpOnAServerThatNeverAnswers) {
  auto server = start_server({"--never-reply"});
  DbusNotificationCenter centre(options());
  {
    std::mutex mutex;
    std::condition_variable settled;
    std::optional<notifications::Settlement> how;
    notifications::NotificationDelivery delivery(
        centre, std::nullopt, 100ms, [&](const Uuid&, notifications::Settlement s) {
          {
            std::lock_guard lock(mutex);
            how = s;
          }
          settled.notify_all();
        });
    delivery.show({.title = "t"});
    EXPECT_FALSE(server->next_with("method", "Notify").is_null());
    std::unique_lock lock(mutex);
    settled.wait_for(lock, 20s, [&] { return how.has_value(); });
    EXPECT_EQ(how, notifications::Settlement::timed_out);
    EXPECT_EQ(delivery.pending().size(), 0u);
  }
  // Going away with the call still unanswered ends it instead of waiting out
  // its timeout; nothing is left running.
}

TEST_F(DbusNotificationCenterTest, WithoutAServerNotificationsAreDroppedUntilOneAppears) {
  RecordingDelegate delegate;
  DbusNotificationCenter centre(options());
  centre.set_delegate(&delegate);
  const PostedNotification lost = posted("lost", "");
  centre.deliver(lost);

  auto server = start_server();
  const PostedNotification shown = posted("shown", "");
  centre.deliver(shown);
  // Whether the first one reached the bus before the server did is a race
  // this test does not control; either way, exactly what the server took is
  // reported delivered, and the later one always is.
  std::vector<RecordingDelegate::Message> expected;
  for (;;) {
    const json notify = server->next_with("method", "Notify");
    ASSERT_FALSE(notify.is_null()) << "the second notification never reached the server";
    const bool is_shown = notify["summary"] == "shown";
    expected.push_back({"delivered", is_shown ? shown.identifier : lost.identifier});
    if (is_shown) break;
  }
  EXPECT_EQ(delegate.wait_for(expected.size()), expected);
  centre.set_delegate(nullptr);
}

}  // namespace
}  // namespace veltrano::platform::freedesktop
