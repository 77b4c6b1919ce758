#include "support/z85.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrano::support {
namespace {

TEST(Z85Encode, Vectors) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* text;
  };
  const Case cases[] = {
      // The test vector of ZeroMQ RFC 32.
      {{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}, "HelloWorld"},
      {{}, ""},
      {{0x00, 0x00, 0x00, 0x00}, "00000"},
      // The largest word, 85^5 - 1 > 2^32 - 1, so its first digit is not "#".
      {{0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"},
      // Word value 84 puts the last alphabet letter in the last place.
      {{0x00, 0x00, 0x00, 0x54}, "0000#"},
      // Word value 85 carries into the next place.
      {{0x00, 0x00, 0x00, 0x55}, "00010"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(z85_encode(c.bytes), c.text);
  }
}

TEST(Z85Encode, RefusesLengthsThatAreNotWholeWords) {
  for (std::size_t size : {1u, 2u, 3u, 5u, 15u}) {
    const std::vector<std::uint8_t> bytes(size, 0x41);
    EXPECT_EQ(z85_encode(bytes), std::nullopt) << size << " bytes";
  }
}

}  // namespace
}  // namespace veltrano::support
