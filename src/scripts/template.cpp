/*
 * Copies the text left to right, swapping in values where names match.
 */
#include "scripts/template.h"

namespace veltrano::scripts {

std::string fill(std::string_view text, std::span<const Placeholder> placeholders) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const Placeholder* hit = nullptr;
    if (text.compare(i, 2, "__") == 0) {
      for (const auto& p : placeholders) {
        // An empty name would match without advancing i and loop forever. The first match in list
        // order wins, so a longer name must precede its own prefix.
        if (!p.name.empty() && text.compare(i, p.name.size(), p.name) == 0) {
          hit = &p;
          break;
        }
      }
    }
    if (hit) {
      out.append(hit->value);
      i += hit->name.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

}  // namespace veltrano::scripts
