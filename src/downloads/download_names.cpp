#include "downloads/download_names.h"

#include <array>
#include <cstdint>

#include "support/utf8_text.h"

namespace veltrano {
namespace {

// Extensions of two parts that belong together.
constexpr std::array<std::string_view, 5> double_extensions{".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst", ".tar.lz"};
// Longer "extensions" are more likely part of the name ("v1.2 final draft").
constexpr std::size_t max_extension_bytes = 16;

bool is_trimmed(char c) { return c == '.' || c == ' ' || c == '\t'; }

// Where the extension starts, or npos: the last dot that is not the first
// character, followed by a short run without blanks.
std::size_t extension_start(std::string_view name) {
  for (auto ext : double_extensions) {
    if (name.size() > ext.size() && name.ends_with(ext)) return name.size() - ext.size();
  }
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > max_extension_bytes) {
    return std::string_view::npos;
  }
  if (name.substr(dot).find(' ') != std::string_view::npos) return std::string_view::npos;
  return dot;
}

// The longest prefix of `text` of at most `bytes` bytes that ends on a
// character boundary (the text is valid UTF-8 by now).
std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  // 1. Only the last component of anything that looks like a path.
  if (const auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }

  // 2. Every character that could hide, reorder or break the name becomes
  // "_", and so does every byte that is not UTF-8.
  std::string name;
  name.reserve(suggested.size());
  support::for_each_character(suggested, [&](std::int32_t c, std::string_view bytes) {
    // A name like "invoice<U+202E>fdp.exe" would show as "invoiceexe.pdf".
    if (c < 0) {
      name.append(bytes.size(), '_');
    } else if (support::is_zero_width(c)) {
      // Dropped, not shown as "_": the name reads as it looked.
    } else if (support::is_control_character(c) || support::is_direction_formatting(c) ||
               support::is_direction_mark(c) || support::is_line_separator(c)) {
      name += '_';
    } else {
      name += bytes;
    }
  });

  // 3. No hidden files, and no blanks or dots at either end.
  std::size_t first = 0;
  while (first < name.size() && is_trimmed(name[first])) ++first;
  std::size_t last = name.size();
  while (last > first && is_trimmed(name[last - 1])) --last;
  name = name.substr(first, last - first);

  // 4. Short enough for a file name, with its extension kept.
  if (name.size() > max_download_name_bytes) {
    const std::size_t ext = extension_start(name);
    const std::string extension = ext == std::string::npos ? "" : name.substr(ext);
    const std::string_view stem = std::string_view(name).substr(0, ext == std::string::npos ? name.size() : ext);
    name = std::string(utf8_prefix(stem, max_download_name_bytes - extension.size())) + extension;
  }

  if (name.empty()) return std::string(fallback_download_name);
  return name;
}

std::string numbered_name(std::string_view name, unsigned number) {
  if (number == 0) return std::string(name);
  const std::size_t ext = extension_start(name);
  const std::string tag = " (" + std::to_string(number) + ")";
  if (ext == std::string_view::npos) return std::string(name) + tag;
  return std::string(name.substr(0, ext)) + tag + std::string(name.substr(ext));
}

}  // namespace veltrano
