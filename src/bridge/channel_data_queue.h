#pragma once
// Channel messages too large to push inside a script wait here until the
// page fetches them. One queue per process, behind one lock; each entry
// leaves it when fetched.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <variant>

#include "bridge/bridge_result.h"

namespace veltrano::bridge {

using ChannelPayload = std::variant<JsonText, RawBytes>;

class ChannelDataQueue {
 public:
  // Stores `payload` under a fresh data id. Ids count up from 0 and wrap
  // after 2^32; an id still unfetched by then is overwritten.
  std::uint32_t push(ChannelPayload payload);
  // Removes and returns the entry, or nothing for an unknown or already
  // fetched id.
  std::optional<ChannelPayload> take(std::uint32_t id);

 private:
  std::atomic<std::uint32_t> next_id_{0};
  std::mutex mutex_;
  std::unordered_map<std::uint32_t, ChannelPayload> entries_;
};

}  // namespace veltrano::bridge
