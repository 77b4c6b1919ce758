#pragma once
// Version 4 (random) UUIDs and their text form.
#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace veltrano::support {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // Upper-case hexadecimal in groups of 8-4-4-4-12, for example
  // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F": the form the notification
  // identifiers have always had.
  std::string to_string() const;

  friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

// Sixteen bytes from the operating system's entropy source with the version
// (4) and variant (RFC 4122) bits set. Fails only when the source does.
std::expected<Uuid, std::error_code> random_uuid();

// Reads the 8-4-4-4-12 form in either case; nothing for any other text.
std::optional<Uuid> parse_uuid(std::string_view text);

}  // namespace veltrano::support
