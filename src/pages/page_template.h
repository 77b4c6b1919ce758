#pragma once
// Fills the placeholders of an embedded HTML page. Every value is escaped
// for HTML text and for double- or single-quoted attribute values, so no
// value can add markup to the page.
#include <initializer_list>
#include <string>
#include <string_view>

#include "scripts/template.h"

namespace veltrano::pages {

// `text` with &, <, >, " and ' written as character references.
std::string html_escape(std::string_view text);

// Replaces each placeholder (e.g. "__TITLE__") with its escaped value.
std::string fill(std::string_view page, std::initializer_list<scripts::Placeholder> placeholders);

}  // namespace veltrano::pages
