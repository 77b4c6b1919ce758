// Fuzzes the reader of channel strings ("__CHANNEL__:<id>") and checks that
// an accepted id is exactly the number written.
#include <string_view>

#include "bridge/channel.h"
#include "fuzz_target.h"

namespace veltrano::fuzz {

std::vector<std::string> seeds() {
  // Holds both ends of the unsigned 32-bit range, a signed number, and the prefix without a number
  // or colon.
  return {"__CHANNEL__:0", "__CHANNEL__:4294967295", "__CHANNEL__:+12", "__CHANNEL__:", "__CHANNEL__"};
}

std::vector<std::string> dictionary() { return {"__CHANNEL__:", "+", "-", "0", "9", "4294967296", " ", "\x00"}; }

}  // namespace veltrano::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrano;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto id = bridge::parse_channel_id(text);
  if (!id) {
    fuzz::check(id.error() == bridge::channel_text::invalid_string || id.error() == bridge::channel_text::invalid_id);
    // The two errors must split exactly on the prefix: invalid_string when it is missing,
    // invalid_id when it is there but the rest is refused.
    fuzz::check((id.error() == bridge::channel_text::invalid_string) != text.starts_with(bridge::channel_prefix));
    return 0;
  }
  std::string_view digits = text.substr(bridge::channel_prefix.size());
  // std::to_string writes no plus sign or leading zeros, so "+007" is reduced to "7" before
  // comparing; the last digit stays, so "00" becomes "0".
  if (digits.starts_with('+')) digits.remove_prefix(1);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  fuzz::check(digits == std::to_string(*id));
  return 0;
}
