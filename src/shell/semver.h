#pragma once
// Semantic versions (major.minor.patch with optional pre-release and build
// metadata), as the package version is written.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace veltrano {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release;
  std::string build;
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

}  // namespace veltrano
