/*
 * Keeps headers in a plain list searched from the front. append allows repeated names, and find
 * then gives the oldest; set leaves a single one.
 */
#include "bridge/header_map.h"

#include <algorithm>

namespace veltrano::bridge {

bool header_name_equals(std::string_view a, std::string_view b) {
  // Only A to Z are folded, as in 'A' 0x41 | 0x20 = 0x61 'a'; other bytes must match exactly.
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c | 0x20 : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

void HeaderMap::append(std::string name, std::string value) {
  entries_.push_back({std::move(name), std::move(value)});
}

void HeaderMap::set(std::string name, std::string value) {
  // The erase compares against name, so it has to come before name is moved into the new entry.
  std::erase_if(entries_, [&](const platform::Header& h) { return header_name_equals(h.name, name); });
  append(std::move(name), std::move(value));
}

std::optional<std::string_view> HeaderMap::find(std::string_view name) const {
  for (const auto& h : entries_) {
    // The view points into the stored header, so changing or destroying the map can invalidate it.
    if (header_name_equals(h.name, name)) return h.value;
  }
  return std::nullopt;
}

}  // namespace veltrano::bridge
