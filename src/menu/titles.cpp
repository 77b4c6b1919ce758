/*
 * Builds the title a menu shows from its stored form by passing it through marker removal, name
 * filling and trimming, each step working on the result of the one before.
 */
#include "menu/titles.h"

namespace veltrano::menu {

namespace {

constexpr std::string_view name_placeholder = "{name}";
constexpr std::string_view white_space = " \t\n\v\f\r";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(white_space);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(white_space);
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string strip_mnemonics(std::string_view stored) {
  std::string shown;
  shown.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] != '&') {
      shown += stored[i];
    } else if (i + 1 < stored.size() && stored[i + 1] == '&') {
      shown += '&';
      // Skips the second "&" of a pair so that it does not start a new marker: "a&&&b" gives
      // "a&b". A lone "&" at the end is dropped.
      ++i;
    }
  }
  return shown;
}

std::string shown_title(std::string_view stored, std::string_view application_name) {
  const std::string stripped = strip_mnemonics(stored);
  std::string filled;
  std::string_view rest = stripped;
  for (auto at = rest.find(name_placeholder); at != std::string_view::npos;
       at = rest.find(name_placeholder)) {
    filled.append(rest.substr(0, at)).append(application_name);
    // The search goes on behind the placeholder and never enters the inserted name, so a name that
    // itself holds "{name}" is not expanded again.
    rest.remove_prefix(at + name_placeholder.size());
  }
  filled.append(rest);
  return std::string(trim(filled));
}

}  // namespace veltrano::menu
