#include "urlpattern/regex_unicode.h"

#include <unicode/uchar.h>

namespace veltrano::regex {

bool is_identifier_start(char32_t code_point) {
  if (code_point == U'$' || code_point == U'_') return true;
  return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_ID_START);
}

bool is_identifier_part(char32_t code_point) {
  // U+200C and U+200D (zero-width non-joiner and joiner) are allowed inside
  // identifiers although they are not ID_Continue.
  if (code_point == U'$' || code_point == U'\u200C' || code_point == U'\u200D') return true;
  return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_ID_CONTINUE);
}

}  // namespace veltrano::regex
