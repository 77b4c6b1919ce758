#pragma once
// Bytes from the operating system's entropy source (getrandom(2)), never from
// a seeded generator. The system call sits behind a replaceable seam so that
// tests can make the source fail or return short reads.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <system_error>

namespace veltrano::support {

using GetrandomCall = ssize_t (*)(void* buffer, std::size_t length, unsigned int flags);

// Fills `out` completely, retrying after EINTR and after short reads. Fails
// with the error of the first call that fails any other way.
std::expected<void, std::error_code> fill_random(std::span<std::uint8_t> out);

// Puts `call` in place of getrandom(2) for every fill_random in the process
// until the object is destroyed; the previous call is then restored.
class ScopedGetrandom {
 public:
  explicit ScopedGetrandom(GetrandomCall call);
  ~ScopedGetrandom();
  ScopedGetrandom(const ScopedGetrandom&) = delete;
  ScopedGetrandom& operator=(const ScopedGetrandom&) = delete;

 private:
  GetrandomCall previous_;
};

}  // namespace veltrano::support
