#include "pages/page_template.h"

#include <vector>

namespace veltrano::pages {

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string fill(std::string_view page, std::initializer_list<scripts::Placeholder> placeholders) {
  // The escaped texts must outlive the substitution, which only views them.
  std::vector<std::string> escaped;
  escaped.reserve(placeholders.size());
  std::vector<scripts::Placeholder> filled;
  filled.reserve(placeholders.size());
  for (const auto& p : placeholders) {
    escaped.push_back(html_escape(p.value));
    filled.push_back({p.name, escaped.back()});
  }
  return scripts::fill(page, filled);
}

}  // namespace veltrano::pages
