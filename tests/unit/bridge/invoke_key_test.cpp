/*
 * Tests the generated key text and its comparison, with the random source either real or replaced.
 * Two replacements for getrandom() are installed through support::ScopedGetrandom, each within one
 * test: one gives known bytes, the other fails. The remaining tests draw real random bytes and
 * check length, alphabet and matching.
 */
#include "bridge/invoke_key.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/random.h"
#include "support/z85.h"

namespace veltrano::bridge {
namespace {

// The RFC 32 test vector twice over: the key must be its Z85 text.
ssize_t hello_world_bytes(void* buffer, std::size_t length, unsigned int) {
  // Eight bytes repeated by index, so a request for sixteen gets the block twice and the text
  // repeats as well.
  static const std::uint8_t pattern[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  auto* out = static_cast<std::uint8_t*>(buffer);
  for (std::size_t i = 0; i < length; ++i) out[i] = pattern[i % sizeof pattern];
  return static_cast<ssize_t>(length);
}

ssize_t no_entropy(void*, std::size_t, unsigned int) {
  // The error code is taken from errno, so it must be set before the -1 goes back; the last test
  // expects this same value.
  errno = ENOSYS;
  return -1;
}

TEST(InvokeKey, IsTheZ85TextOfSixteenRandomBytes) {
  support::ScopedGetrandom seam(hello_world_bytes);
  const auto key = InvokeKey::generate();
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->text(), "HelloWorldHelloWorld");
}

TEST(InvokeKey, RealKeysAreTwentyAlphabetCharactersAndDifferEachTime) {
  const auto first = InvokeKey::generate();
  const auto second = InvokeKey::generate();
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(first->text().size(), InvokeKey::length);
  EXPECT_EQ(first->text().find_first_not_of(support::z85_alphabet), std::string_view::npos) << first->text();
  EXPECT_NE(first->text(), second->text());
}

TEST(InvokeKey, MatchesOnlyItsOwnTextByteForByte) {
  const auto key = InvokeKey::generate();
  ASSERT_TRUE(key.has_value());
  const std::string text(key->text());
  std::string last_changed = text;
  // Swaps to a digit that differs from the current character, so the text is sure to change
  // whatever key was drawn.
  last_changed.back() = last_changed.back() == '0' ? '1' : '0';
  EXPECT_TRUE(key->matches(text));
  EXPECT_FALSE(key->matches(last_changed));
  EXPECT_FALSE(key->matches(text.substr(0, 19)));
  EXPECT_FALSE(key->matches(text + " "));
  EXPECT_FALSE(key->matches(""));
}

TEST(InvokeKey, NoEntropyIsAnError) {
  support::ScopedGetrandom seam(no_entropy);
  const auto key = InvokeKey::generate();
  ASSERT_FALSE(key.has_value());
  EXPECT_EQ(key.error().value(), ENOSYS);
}

// The key must never end up in a log line: nothing may stream it.
template <typename T>
concept Streamable = requires(std::ostream& out, const T& value) { out << value; };
static_assert(!Streamable<InvokeKey>);

}  // namespace
}  // namespace veltrano::bridge
