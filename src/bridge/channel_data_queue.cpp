#include "bridge/channel_data_queue.h"

#include <array>
#include <bit>
#include <cstring>

#include "support/random.h"

namespace veltrano::bridge {
namespace {

bool same_view(const std::weak_ptr<platform::WebView>& a, const std::weak_ptr<platform::WebView>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

std::expected<std::uint32_t, std::error_code> random_id() {
  std::array<std::uint8_t, 4> bytes;
  if (auto filled = support::fill_random(bytes); !filled) return std::unexpected(filled.error());
  std::uint32_t id;
  std::memcpy(&id, bytes.data(), sizeof id);
  return id;
}

}  // namespace

std::expected<std::uint32_t, std::error_code> ChannelDataQueue::push(ChannelPayload payload,
                                                                     std::weak_ptr<platform::WebView> owner) {
  std::lock_guard lock(mutex_);
  // Entries of views that are gone can never be fetched; they are swept
  // each time the table doubles.
  if (entries_.size() >= 64 && std::has_single_bit(entries_.size())) {
    std::erase_if(entries_, [](const auto& entry) { return entry.second.owner.expired(); });
  }
  for (;;) {
    auto id = random_id();
    if (!id) return id;
    // A drawn id already in use is drawn again; try_emplace leaves the
    // arguments alone when the key is taken.
    if (entries_.try_emplace(*id, std::move(payload), std::move(owner)).second) return *id;
  }
}

std::optional<ChannelPayload> ChannelDataQueue::take(std::uint32_t id, const std::weak_ptr<platform::WebView>& asker) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(id);
  if (found == entries_.end() || !same_view(found->second.owner, asker)) return std::nullopt;
  ChannelPayload payload = std::move(found->second.payload);
  entries_.erase(found);
  return payload;
}

}  // namespace veltrano::bridge
