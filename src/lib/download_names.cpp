#include "lib/download_names.h"

#include <array>
#include <cstdint>
#include <optional>

namespace veltrano {
namespace {

// Extensions of two parts that belong together.
constexpr std::array<std::string_view, 5> double_extensions{".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst", ".tar.lz"};
// Longer "extensions" are more likely part of the name ("v1.2 final draft").
constexpr std::size_t max_extension_bytes = 16;

// Code points that change how the rest of a name is displayed: a name like
// "invoice<RLO>fdp.exe" would show as "invoiceexe.pdf".
bool is_direction_control(std::uint32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool is_control(std::uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Decodes one UTF-8 sequence at `text[i]`; its length and code point, or
// nothing for a byte that does not start a well-formed sequence.
std::optional<std::pair<std::size_t, std::uint32_t>> decode(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return std::pair<std::size_t, std::uint32_t>{1, lead};
  std::size_t length;
  std::uint32_t c;
  std::uint32_t min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (i + length > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and code points past Unicode are not UTF-8.
  if (c < min || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
  return std::pair<std::size_t, std::uint32_t>{length, c};
}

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
  for (std::size_t i = 0; i < suggested.size();) {
    const auto decoded = decode(suggested, i);
    if (!decoded) {
      name += '_';
      ++i;
      continue;
    }
    const auto [length, c] = *decoded;
    if (is_control(c) || is_direction_control(c)) {
      name += '_';
    } else {
      name.append(suggested.substr(i, length));
    }
    i += length;
  }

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
