#include "bridge/invoke_key.h"

#include <array>
#include <cstdint>

#include "support/random.h"
#include "support/z85.h"

namespace veltrano::bridge {

std::expected<InvokeKey, std::error_code> InvokeKey::generate() {
  std::array<std::uint8_t, random_bytes> bytes{};
  if (auto filled = support::fill_random(bytes); !filled) return std::unexpected(filled.error());
  // Sixteen bytes are four whole words, so the encoding always exists.
  return InvokeKey(*support::z85_encode(bytes));
}

}  // namespace veltrano::bridge
