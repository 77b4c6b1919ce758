#pragma once
// Channel messages too large to push inside a script wait here until the
// page fetches them. One queue per process, behind one lock; each entry
// belongs to the web view whose channel sent it, and leaves the queue when
// that view fetches it.
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <variant>

#include "bridge/bridge_result.h"
#include "platform/web_view.h"

namespace veltrano::bridge {

using ChannelPayload = std::variant<JsonText, RawBytes>;

class ChannelDataQueue {
 public:
  // Stores `payload` for `owner` under a fresh data id drawn at random, so
  // that a page cannot guess the ids of data meant for another. Fails only
  // when the system has no randomness to give.
  std::expected<std::uint32_t, std::error_code> push(ChannelPayload payload, std::weak_ptr<platform::WebView> owner);
  // Removes and returns the entry stored under `id` for `asker`. Nothing
  // for an unknown or already fetched id, nor for another view's entry,
  // which stays where it is.
  std::optional<ChannelPayload> take(std::uint32_t id, const std::weak_ptr<platform::WebView>& asker);

 private:
  struct Entry {
    ChannelPayload payload;
    std::weak_ptr<platform::WebView> owner;
  };
  std::mutex mutex_;
  std::unordered_map<std::uint32_t, Entry> entries_;
};

}  // namespace veltrano::bridge
