#pragma once
// Text put into markup (HTML, or the XML-like markup of notification
// bodies) so that it reads as the text itself.
#include <string>
#include <string_view>

namespace veltrano::support {

// `text` with &, <, >, " and ' written as entity references; safe in
// element content and in quoted attribute values.
std::string escape_markup(std::string_view text);

}  // namespace veltrano::support
