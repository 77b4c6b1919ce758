#pragma once
// File names for downloads. The name a server or a page suggests is not to
// be trusted: it is made into one plain, visible file name of the download
// folder before anything is written.
#include <cstddef>
#include <string>
#include <string_view>

namespace veltrano {

// The name used when nothing usable is left of the suggestion.
inline constexpr std::string_view fallback_download_name = "download";
// Longest name in bytes, leaving room for " (NNN)" and the engine's suffix
// for a file it is still writing within the 255 bytes most file systems
// allow.
inline constexpr std::size_t max_download_name_bytes = 200;

// A safe file name from a suggested one: only its last path component (after
// "/" or "\"); control characters, line and paragraph separators,
// text-direction controls and bytes that are not UTF-8 each replaced by "_";
// characters of no width left out; leading dots and blanks and trailing dots
// and blanks removed; cut to max_download_name_bytes, keeping the
// extension. "download" when nothing is left.
std::string safe_download_name(std::string_view suggested);

// The name for the `number`-th clash: "report.csv" -> "report (1).csv",
// "archive.tar.gz" -> "archive (1).tar.gz", "README" -> "README (1)". Number
// 0 is the name itself.
std::string numbered_name(std::string_view name, unsigned number);

}  // namespace veltrano
