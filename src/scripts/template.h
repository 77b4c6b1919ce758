#pragma once
// Fills the placeholders of an embedded page script. A placeholder is a
// name written as __NAME__ in the script; every occurrence is replaced.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace veltrano::scripts {

struct Placeholder {
  std::string_view name;  // written in the script as-is, e.g. "__HOME_DOMAIN__"
  std::string_view value;
};

// Replaces every occurrence of each placeholder's name, scanning the text
// once; replaced text is never scanned again.
std::string fill(std::string_view text, std::span<const Placeholder> placeholders);
inline std::string fill(std::string_view text, std::initializer_list<Placeholder> placeholders) {
  return fill(text, std::span<const Placeholder>(placeholders.begin(), placeholders.size()));
}

}  // namespace veltrano::scripts
