/*
 * Builds the escaped copy in a single pass over the input, so the ampersand of an entity just
 * written is never escaped again.
 */
#include "support/markup.h"

namespace veltrano::support {

std::string escape_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace veltrano::support
