#pragma once
// Streaming channels: a command can send any number of values back to the
// page over a channel the page passed as an argument ("__CHANNEL__:<id>").
// Messages are numbered from 0; the page puts them back in order. Small
// messages travel inside the delivering script; large ones wait in the
// channel data queue and the page is told to fetch them.
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/channel_data_queue.h"
#include "platform/web_view.h"

namespace veltrano::bridge {

inline constexpr std::string_view channel_prefix = "__CHANNEL__:";
inline constexpr std::string_view channel_plugin_name = "__SHELL_CHANNEL__";
inline constexpr std::string_view channel_fetch_command = "plugin:__SHELL_CHANNEL__|fetch";

namespace channel_text {
inline constexpr std::string_view invalid_string = "invalid channel string";
inline constexpr std::string_view invalid_id = "invalid channel ID";
inline constexpr std::string_view missing_id_header = "missing channel id header";
inline constexpr std::string_view data_not_found = "data not found";
}  // namespace channel_text

// Messages at least this large are fetched by the page instead of pushed.
inline constexpr std::size_t channel_json_fetch_bytes = 8192;
inline constexpr std::size_t channel_bytes_fetch_bytes = 1024;

// The callback id in "__CHANNEL__:<decimal u32>".
std::expected<std::uint32_t, std::string> parse_channel_id(std::string_view text);

// The page function that fetches one stored message and delivers it to its
// channel; the bridge's page scripts define it.
inline constexpr std::string_view fetch_channel_data_function = "window.__SHELL_INTERNALS__.fetchChannelData";

// The script that makes the page fetch data id `data_id` and deliver it as
// message `index` of the channel with callback `callback`: one call of the
// function above.
std::string channel_fetch_script(std::uint32_t data_id, std::uint32_t callback, std::uint64_t index);

// One channel to the page. Copies share one message counter; when the last
// copy goes away the end marker is sent, carrying the next unused index.
// Sending may happen on any thread.
class Channel {
 public:
  Channel(std::uint32_t callback, std::weak_ptr<platform::WebView> view, ChannelDataQueue& queue);

  std::uint32_t id() const { return state_->callback; }

  // Sends a JSON text or bytes as the next message. Nothing happens once
  // the web view is gone, but the message still takes its index.
  void send_json(std::string json_text);
  void send_bytes(std::string bytes);

 private:
  struct State {
    std::uint32_t callback;
    std::weak_ptr<platform::WebView> view;
    ChannelDataQueue& queue;
    std::atomic<std::uint64_t> next_index{0};
    ~State();
    void evaluate(const std::string& script) const;
  };
  std::shared_ptr<State> state_;
};

}  // namespace veltrano::bridge
