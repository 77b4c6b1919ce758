/*
 * Checks how UUIDs are generated, written as text and parsed. Where an exact text or a failure is
 * expected, ScopedGetrandom installs a fixed source in place of the random one; the real source is
 * used to check form and distinctness. The remaining tests use fixed values and need no source.
 */
#include "support/uuid.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <set>

#include "support/random.h"

namespace veltrano::support {
namespace {

ssize_t all_ones(void* buffer, std::size_t length, unsigned int) {
  std::memset(buffer, 0xFF, length);
  return static_cast<ssize_t>(length);
}

ssize_t all_zeros(void* buffer, std::size_t length, unsigned int) {
  std::memset(buffer, 0x00, length);
  return static_cast<ssize_t>(length);
}

ssize_t unavailable(void*, std::size_t, unsigned int) {
  errno = EAGAIN;
  return -1;
}

TEST(RandomUuid, SetsVersionAndVariantWhateverTheRandomBytes) {
  // Only the version nibble and the two variant bits may differ from the
  // random bytes.
  struct Case {
    GetrandomCall source;
    const char* text;
  };
  // The version replaces the high half of its byte, so FF becomes 4F and 00 becomes 40. The
  // variant sets the top two bits of its byte to 10, so FF becomes BF and 00 becomes 80.
  for (const auto& c : {Case{all_ones, "FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF"},
                        Case{all_zeros, "00000000-0000-4000-8000-000000000000"}}) {
    ScopedGetrandom seam(c.source);
    const auto uuid = random_uuid();
    ASSERT_TRUE(uuid.has_value());
    EXPECT_EQ(uuid->to_string(), c.text);
  }
}

TEST(RandomUuid, RealUuidsHaveTheUpperCaseFormAndDiffer) {
  // With the top two variant bits fixed at 10, the digit that opens the fourth group can only be
  // 8, 9, A or B.
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<Uuid> seen;
  for (int i = 0; i < 100; ++i) {
    const auto uuid = random_uuid();
    ASSERT_TRUE(uuid.has_value());
    EXPECT_TRUE(std::regex_match(uuid->to_string(), form)) << uuid->to_string();
    seen.insert(*uuid);
  }
  // The set drops duplicates, so it reaches 100 only if all values differ. With 122 random bits in
  // each, a chance repeat is out of the question in practice.
  EXPECT_EQ(seen.size(), 100u);
}

TEST(RandomUuid, FailsWhenTheEntropySourceFails) {
  ScopedGetrandom seam(unavailable);
  const auto uuid = random_uuid();
  ASSERT_FALSE(uuid.has_value());
  // The errno set by the source must come through random_uuid unchanged.
  EXPECT_EQ(uuid.error().value(), EAGAIN);
}

TEST(Uuid, TextFormRoundTripsInEitherCase) {
  const Uuid uuid{{0xE6, 0x21, 0xE1, 0xF8, 0xC3, 0x6C, 0x49, 0x5A, 0x93, 0xFC, 0x0C, 0x24, 0x7A, 0x3E, 0x6E, 0x5F}};
  EXPECT_EQ(uuid.to_string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  // An empty optional never equals a value, so a refused text fails this comparison too.
  EXPECT_EQ(parse_uuid("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), uuid);
  EXPECT_EQ(parse_uuid("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), uuid);
}

TEST(Uuid, ParseRefusesOtherTexts) {
  for (const char* text : {
           "",
           "E621E1F8C36C495A93FC0C247A3E6E5F",       // no hyphens
           "E621E1F8-C36C-495A-93FC-0C247A3E6E5",    // one digit short
           "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0",  // one digit long
           "E621E1F-8C36C-495A-93FC-0C247A3E6E5F",   // hyphen misplaced
           "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",   // not hexadecimal
           "{E621E1F8-C36C-495A-93FC-0C247A3E6E5}",  // braces
       }) {
    EXPECT_EQ(parse_uuid(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace veltrano::support
