#include "support/random.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>

namespace veltrano::support {
namespace {

std::atomic<GetrandomCall> current_call{&::getrandom};

}  // namespace

std::expected<void, std::error_code> fill_random(std::span<std::uint8_t> out) {
  const GetrandomCall call = current_call.load();
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = call(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::error_code(errno, std::system_category()));
    }
    // The kernel never answers a non-empty request with nothing; a source
    // that does would otherwise keep this loop spinning.
    if (got == 0) return std::unexpected(std::error_code(EIO, std::system_category()));
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

ScopedGetrandom::ScopedGetrandom(GetrandomCall call) : previous_(current_call.exchange(call)) {}

ScopedGetrandom::~ScopedGetrandom() { current_call.store(previous_); }

}  // namespace veltrano::support
