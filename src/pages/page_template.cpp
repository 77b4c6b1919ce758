#include "pages/page_template.h"

#include <vector>

#include "support/markup.h"

namespace veltrano::pages {

std::string fill(std::string_view page, std::initializer_list<scripts::Placeholder> placeholders) {
  // The escaped texts must outlive the substitution, which only views them.
  std::vector<std::string> escaped;
  escaped.reserve(placeholders.size());
  std::vector<scripts::Placeholder> filled;
  filled.reserve(placeholders.size());
  for (const auto& p : placeholders) {
    escaped.push_back(support::escape_markup(p.value));
    filled.push_back({p.name, escaped.back()});
  }
  return scripts::fill(page, filled);
}

}  // namespace veltrano::pages
