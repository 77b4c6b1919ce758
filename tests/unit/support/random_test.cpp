/*
 * Checks fill_random by replacing the source it draws from: a ScopedGetrandom installs one of the
 * functions below until it leaves scope. The sources count their calls in calls_made, which the
 * fixture resets before each test, so a test can tell both what reached the buffer and how often
 * the source was asked.
 */
#include "support/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace veltrano::support {
namespace {

// Replacement entropy sources. Each writes a recognisable byte pattern so the
// tests can see which bytes were written by which call.
int calls_made = 0;

ssize_t one_byte_at_a_time(void* buffer, std::size_t length, unsigned int) {
  if (length == 0) return 0;
  // Writes 1 on the first call, 2 on the second and so on. A five-byte buffer ends as 1 to 5 only
  // if each call continues where the last one stopped.
  static_cast<std::uint8_t*>(buffer)[0] = static_cast<std::uint8_t>(++calls_made);
  return 1;
}

ssize_t interrupted_then_fills(void* buffer, std::size_t length, unsigned int) {
  // The counter is read before it is raised, so only the first call fails; one retry leaves it at
  // 2.
  if (calls_made++ == 0) {
    errno = EINTR;
    return -1;
  }
  std::memset(buffer, 0xAB, length);
  return static_cast<ssize_t>(length);
}

ssize_t unavailable(void*, std::size_t, unsigned int) {
  ++calls_made;
  errno = ENOSYS;
  return -1;
}

ssize_t returns_nothing(void*, std::size_t, unsigned int) {
  ++calls_made;
  // Zero is no error by getrandom's convention and errno is left alone, so the EIO the test
  // expects has to come from fill_random itself.
  return 0;
}

class FillRandom : public ::testing::Test {
 protected:
  void SetUp() override { calls_made = 0; }
};

TEST_F(FillRandom, ShortReadsAreContinuedUntilTheBufferIsFull) {
  ScopedGetrandom seam(one_byte_at_a_time);
  std::array<std::uint8_t, 5> bytes{};
  ASSERT_TRUE(fill_random(bytes).has_value());
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 5>{1, 2, 3, 4, 5}));
}

TEST_F(FillRandom, AnInterruptedCallIsRetried) {
  ScopedGetrandom seam(interrupted_then_fills);
  std::array<std::uint8_t, 4> bytes{};
  ASSERT_TRUE(fill_random(bytes).has_value());
  EXPECT_EQ(calls_made, 2);
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{0xAB, 0xAB, 0xAB, 0xAB}));
}

TEST_F(FillRandom, FailuresOfTheSourceAreReportedWithTheirErrorNumber) {
  struct Case {
    GetrandomCall source;
    int error_number;
  };
  for (const auto& c : {Case{unavailable, ENOSYS}, Case{returns_nothing, EIO}}) {
    // SetUp runs once per test, not per case, so the count must be cleared here for the check of a
    // single call to hold.
    calls_made = 0;
    ScopedGetrandom seam(c.source);
    std::array<std::uint8_t, 16> bytes{};
    const auto result = fill_random(bytes);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().value(), c.error_number);
    EXPECT_EQ(calls_made, 1) << "a failing source must not be asked again";
  }
}

TEST_F(FillRandom, TheSeamIsRestoredWhenTheOverrideEnds) {
  {
    ScopedGetrandom seam(unavailable);
    std::array<std::uint8_t, 1> byte{};
    EXPECT_FALSE(fill_random(byte).has_value());
  }
  std::array<std::uint8_t, 64> bytes{};
  ASSERT_TRUE(fill_random(bytes).has_value());
  // 64 zero bytes from the real source would be a one-in-2^512 event.
  EXPECT_TRUE(std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; }));
}

}  // namespace
}  // namespace veltrano::support
