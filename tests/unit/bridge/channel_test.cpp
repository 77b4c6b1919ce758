/*
 * Follows channel messages from the sender to the page. A Channel numbers its messages and
 * evaluates a script in the web view for each: a small message is written into the script, a large
 * one goes to the ChannelDataQueue and the script only names its id. fetch_channel_data then hands
 * the stored payload out once, to the view it was meant for. When the last copy of a Channel goes,
 * an end script with the next index follows, so the tests close a scope before they read the final
 * scripts. Some tests replace the random source to make the ids predictable.
 */
#include "bridge/channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <regex>
#include <set>
#include <thread>

#include "bridge/channel_fetch.h"
#include "bridge/result_script.h"
#include "recording_web_view.h"
#include "support/random.h"

namespace veltrano::bridge {
namespace {

using testing::RecordingWebView;

TEST(ChannelString, ReadsTheCallbackIdOrSaysWhatIsWrong) {
  struct Case {
    std::string text;
    std::expected<std::uint32_t, std::string> expected;
  };
  // Two errors are told apart: text without the exact prefix at its start is no channel string,
  // and a bad number after the prefix is no channel ID. One leading plus is accepted, and
  // 4294967295 is the largest id that fits.
  const Case cases[] = {
      {"__CHANNEL__:5", 5},
      {"__CHANNEL__:+5", 5},
      {"__CHANNEL__:4294967295", 4294967295u},
      {"__CHANNEL__:", std::unexpected("invalid channel ID")},
      {"__CHANNEL__:+", std::unexpected("invalid channel ID")},
      {"__CHANNEL__:-1", std::unexpected("invalid channel ID")},
      {"__CHANNEL__:1a", std::unexpected("invalid channel ID")},
      {"__CHANNEL__:4294967296", std::unexpected("invalid channel ID")},
      {"__CHANNEL__", std::unexpected("invalid channel string")},
      {"", std::unexpected("invalid channel string")},
      {"__channel__:5", std::unexpected("invalid channel string")},
      {"xx__CHANNEL__:5", std::unexpected("invalid channel string")},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_channel_id(c.text), c.expected) << c.text;
}

struct ChannelFixture : ::testing::Test {
  std::shared_ptr<RecordingWebView> view = std::make_shared<RecordingWebView>();
  ChannelDataQueue queue;

  // The message is pasted in as a script expression without quoting, so callers pass finished JSON
  // text.
  static std::string message_script(std::uint32_t id, std::string_view message, std::uint64_t index) {
    return callback_script(id, "{ message: " + std::string(message) + ", index: " + std::to_string(index) + " }");
  }
};

// The data id a fetch script names: fetchChannelData(<data id>, <channel>, <index>).
std::uint32_t fetched_id(const std::string& script) {
  std::smatch m;
  // 0 stands for "no fetch script"; the comparison of the whole script that follows in the test
  // then fails.
  if (!std::regex_search(script, m, std::regex(R"(fetchChannelData\((\d+), )"))) return 0;
  return static_cast<std::uint32_t>(std::stoul(m[1]));
}

HeaderMap asking_for(std::uint32_t id) { return HeaderMap{{"Shell-Channel-Id", std::to_string(id)}}; }

TEST_F(ChannelFixture, PushesSmallMessagesAndLetsThePageFetchLargeOnes) {
  // The two quotes count towards the size: 8189 + 2 = 8191 bytes is still pushed, 8190 + 2 = 8192
  // is fetched. For raw bytes the step lies between 1023 and 1024.
  const std::string json_8191 = "\"" + std::string(8189, 'j') + "\"";
  const std::string json_8192 = "\"" + std::string(8190, 'j') + "\"";
  const std::string bytes_1023(1023, '\x02');
  const std::string bytes_1024(1024, '\x03');
  {
    // The scope ends the channel, which adds the fifth script to the four messages.
    Channel channel(9, view, queue);
    channel.send_json(json_8191);
    channel.send_json(json_8192);
    channel.send_bytes(bytes_1023);
    channel.send_bytes(bytes_1024);
  }
  const auto scripts = view->scripts();
  ASSERT_EQ(scripts.size(), 5u);
  EXPECT_EQ(scripts[0], message_script(9, json_8191, 0));
  // The page function does the fetch (see bridge_cases.js); the native
  // side only names the data id, the channel and the index.
  const std::uint32_t json_id = fetched_id(scripts[1]);
  EXPECT_EQ(scripts[1], "window.__SHELL_INTERNALS__.fetchChannelData(" + std::to_string(json_id) + ", 9, 1)");
  EXPECT_EQ(scripts[2], callback_script(9, "{ message: new Uint8Array(" + bytes_as_json_array(bytes_1023) +
                                               ").buffer, index: 2 }"));
  const std::uint32_t bytes_id = fetched_id(scripts[3]);
  EXPECT_EQ(scripts[3], channel_fetch_script(bytes_id, 9, 3));
  EXPECT_EQ(scripts[4], "window.__SHELL_INTERNALS__.runCallback(9, { end: true, index: 4 })");

  // Each stored message can be fetched exactly once, by the view it was sent to.
  EXPECT_EQ(fetch_channel_data(queue, asking_for(json_id), view), BridgeResult::json(json_8192));
  // The lower-case header name must work just as well.
  EXPECT_EQ(fetch_channel_data(queue, (HeaderMap{{"shell-channel-id", std::to_string(bytes_id)}}), view),
            BridgeResult::bytes(bytes_1024));
  EXPECT_EQ(fetch_channel_data(queue, asking_for(json_id), view), BridgeResult::rejection("data not found"));
}

TEST_F(ChannelFixture, FetchNeedsAReadableDataId) {
  const auto id = queue.push(JsonText{"1"}, view);
  ASSERT_TRUE(id);
  for (const HeaderMap& headers :
       {HeaderMap{}, (HeaderMap{{"Shell-Channel-Id", ""}}), (HeaderMap{{"Shell-Channel-Id", "-0"}}),
        (HeaderMap{{"Shell-Channel-Id", "zero"}}), (HeaderMap{{"Shell-Channel-Id", "4294967296"}})}) {
    // None of these refusals may use up the entry, since the last check of this test still fetches
    // it.
    EXPECT_EQ(fetch_channel_data(queue, headers, view), BridgeResult::rejection("missing channel id header"));
  }
  // Only one entry is stored, so the neighbouring id is certain to be absent.
  EXPECT_EQ(fetch_channel_data(queue, asking_for(*id + 1), view), BridgeResult::rejection("data not found"));
  EXPECT_EQ(fetch_channel_data(queue, (HeaderMap{{"Shell-Channel-Id", "+" + std::to_string(*id)}}), view),
            BridgeResult::json("1"));
}

TEST_F(ChannelFixture, OnlyTheViewAChannelSentToCanFetchItsData) {
  auto other = std::make_shared<RecordingWebView>();
  const auto id = queue.push(JsonText{"\"mine\""}, view);
  ASSERT_TRUE(id);
  // Another view asking, even with the right id, learns nothing and takes
  // nothing away.
  EXPECT_EQ(fetch_channel_data(queue, asking_for(*id), other), BridgeResult::rejection("data not found"));
  EXPECT_EQ(fetch_channel_data(queue, asking_for(*id), std::weak_ptr<platform::WebView>{}),
            BridgeResult::rejection("data not found"));
  // The rightful view has to come last, because a successful fetch removes the entry.
  EXPECT_EQ(fetch_channel_data(queue, asking_for(*id), view), BridgeResult::json("\"mine\""));
}

TEST_F(ChannelFixture, CopiesShareOneCounterAndEndOnce) {
  {
    Channel first(4, view, queue);
    Channel second = first;
    first.send_json("1");
    second.send_json("2");
    { Channel third = second; }
    // The third copy is gone here while the first two still live, so only the two messages may
    // have been sent.
    EXPECT_EQ(view->scripts().size(), 2u) << "a released copy must not end the channel";
  }
  const auto scripts = view->scripts();
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_EQ(scripts[0], message_script(4, "1", 0));
  EXPECT_EQ(scripts[1], message_script(4, "2", 1));
  EXPECT_EQ(scripts[2], "window.__SHELL_INTERNALS__.runCallback(4, { end: true, index: 2 })");
}

TEST_F(ChannelFixture, AnUnusedChannelEndsAtIndexZero) {
  { Channel channel(1, view, queue); }
  EXPECT_EQ(view->scripts(), std::vector<std::string>{"window.__SHELL_INTERNALS__.runCallback(1, { end: true, index: 0 })"});
}

TEST_F(ChannelFixture, SendersOnManyThreadsGetDistinctConsecutiveIndices) {
  constexpr int threads = 4, per_thread = 250;
  {
    Channel channel(2, view, queue);
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t) {
      // Each thread owns a copy of the channel, and the outer one lives until after the joins. The
      // end script therefore cannot overtake a message.
      senders.emplace_back([channel]() mutable {
        for (int i = 0; i < per_thread; ++i) channel.send_json("0");
      });
    }
    for (auto& s : senders) s.join();
  }
  std::set<std::uint64_t> indices;
  const std::regex index(R"(index: (\d+) \}\)$)");
  const auto scripts = view->scripts();
  for (const auto& script : scripts) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(script, m, index)) << script;
    // The end script carries an index too, 1000, and must not be counted as a message.
    if (script.find("end: true") == std::string::npos) indices.insert(std::stoull(m[1]));
  }
  EXPECT_EQ(indices.size(), static_cast<std::size_t>(threads * per_thread));
  // A set drops duplicates, so 1000 entries with 999 as the largest can only be 0 to 999 without a
  // gap.
  EXPECT_EQ(*indices.rbegin(), static_cast<std::uint64_t>(threads * per_thread - 1));
  EXPECT_EQ(scripts.back(), "window.__SHELL_INTERNALS__.runCallback(2, { end: true, index: 1000 })");
}

TEST_F(ChannelFixture, NothingIsStoredForAViewThatIsGone) {
  std::weak_ptr<platform::WebView> gone;
  {
    auto temporary = std::make_shared<RecordingWebView>();
    gone = temporary;
  }
  // Every id the queue could draw is 7: a stored entry would be found there.
  support::ScopedGetrandom sevens(+[](void* buffer, std::size_t length, unsigned int) -> ssize_t {
    std::memset(buffer, 0, length);
    // A 7 in the first byte and zeros after it read as 7 on a little-endian machine, whatever the
    // width of the id.
    static_cast<std::uint8_t*>(buffer)[0] = 7;
    return static_cast<ssize_t>(length);
  });
  Channel channel(1, gone, queue);
  channel.send_json("\"" + std::string(9000, 'x') + "\"");
  EXPECT_EQ(fetch_channel_data(queue, asking_for(7), gone), BridgeResult::rejection("data not found"));
}

// Ids come from the system's randomness, four bytes each; these draws repeat
// the first id once.
std::uint8_t draws[] = {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 1, 0, 0};
std::size_t drawn = 0;
// Copies without a bounds check, so a test may draw at most the 16 bytes of the table. The
// position is a global because the hook is a plain function pointer and cannot capture.
ssize_t scripted_draws(void* buffer, std::size_t length, unsigned int) {
  std::memcpy(buffer, draws + drawn, length);
  drawn += length;
  return static_cast<ssize_t>(length);
}

TEST(ChannelDataQueue, DrawsEachIdAtRandomAndAgainWhenTaken) {
  auto view = std::make_shared<RecordingWebView>();
  ChannelDataQueue queue;
  // The position outlives the test, so a repeated run in the same process would otherwise start at
  // the end of the table.
  drawn = 0;
  {
    support::ScopedGetrandom seam(scripted_draws);
    EXPECT_EQ(queue.push(JsonText{"a"}, view), 1u);
    EXPECT_EQ(queue.push(RawBytes{"b"}, view), 2u) << "1 is taken: drawn again";
    EXPECT_EQ(queue.take(2, view), ChannelPayload(RawBytes{"b"}));
    // The fourth draw, 3 1 0 0, is little-endian for 3 + 1 * 256 = 259. With the repeated 1, the
    // three pushes use up the table exactly.
    EXPECT_EQ(queue.push(JsonText{"c"}, view), 259u);
  }
  EXPECT_EQ(queue.take(1, view), ChannelPayload(JsonText{"a"}));
  // Taking removes the entry, so the same id gives nothing the second time.
  EXPECT_EQ(queue.take(1, view), std::nullopt);
  EXPECT_EQ(queue.take(259, view), ChannelPayload(JsonText{"c"}));
}

TEST(ChannelDataQueue, NoRandomnessNoEntry) {
  auto view = std::make_shared<RecordingWebView>();
  ChannelDataQueue queue;
  support::ScopedGetrandom seam(+[](void*, std::size_t, unsigned int) -> ssize_t {
    errno = ENOSYS;
    return -1;
  });
  // The errno value set by the failing source must reach the caller unchanged.
  EXPECT_EQ(queue.push(JsonText{"a"}, view), std::unexpected(std::error_code(ENOSYS, std::system_category())));
  // The channel then loses that message; it still takes its index.
  {
    Channel channel(3, view, queue);
    channel.send_json("\"" + std::string(9000, 'x') + "\"");
  }
  // The lost message took index 0 without any script, so the end script is the only one and
  // carries index 1.
  EXPECT_EQ(view->scripts(), std::vector<std::string>{"window.__SHELL_INTERNALS__.runCallback(3, { end: true, index: 1 })"});
}

}  // namespace
}  // namespace veltrano::bridge
