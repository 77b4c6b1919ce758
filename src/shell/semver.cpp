/*
 * Splits a version text from the right: build metadata is cut off at the first "+", then the
 * pre-release at the first "-", and what remains must be three dotted numbers. The first part that
 * breaks the rules ends the parse with a message, so a caller never gets a half-filled version.
 */
#include "shell/semver.h"

#include <charconv>

namespace veltrano {
namespace {

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Dot-separated non-empty identifiers of [0-9A-Za-z-].
bool valid_identifiers(std::string_view s) {
  if (s.empty()) return false;
  std::size_t start = 0;
  // Runs one step past the end so that the last identifier is checked like one before a dot: "a."
  // and "a..b" both fail on an empty identifier.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '.') {
      if (i == start) return false;
      start = i + 1;
    } else if (!is_identifier_char(s[i])) {
      return false;
    }
  }
  return true;
}

std::expected<std::uint64_t, std::string> parse_number(std::string_view s, std::string_view what) {
  if (s.empty()) return std::unexpected("empty " + std::string(what) + " version number");
  // A lone "0" is valid, "01" is not.
  if (s.size() > 1 && s[0] == '0')
    return std::unexpected("invalid leading zero in " + std::string(what) + " version number");
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars stops at the first non-digit, so "1x" is caught by the end check; a number above 64
  // bits is caught by the error code.
  if (ec != std::errc{} || end != s.data() + s.size())
    return std::unexpected("invalid " + std::string(what) + " version number");
  return value;
}

}  // namespace

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
  SemanticVersion v;
  // The "+" must be cut first, since build metadata may contain "-": in "1.2.3+a-b" the dash
  // belongs to the build "a-b" and starts no pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    v.build = std::string(text.substr(plus + 1));
    if (!valid_identifiers(v.build)) return std::unexpected("invalid build metadata");
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    v.pre_release = std::string(text.substr(dash + 1));
    if (!valid_identifiers(v.pre_release)) return std::unexpected("invalid pre-release identifier");
    text = text.substr(0, dash);
  }
  std::string_view parts[3];
  for (int i = 0; i < 3; ++i) {
    auto dot = text.find('.');
    if (i < 2 && dot == std::string_view::npos)
      return std::unexpected("version must have major, minor and patch numbers");
    parts[i] = i < 2 ? text.substr(0, dot) : text;
    if (i < 2) text = text.substr(dot + 1);
  }
  static constexpr std::string_view names[3] = {"major", "minor", "patch"};
  std::uint64_t* fields[3] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto n = parse_number(parts[i], names[i]);
    if (!n) return std::unexpected(n.error());
    *fields[i] = *n;
  }
  return v;
}

}  // namespace veltrano
