#pragma once
// Fills the placeholders of an embedded HTML page. Every value is escaped
// (support::escape_markup) for HTML text and for quoted attribute values, so
// no value can add markup to the page.
#include <initializer_list>
#include <string>
#include <string_view>

#include "scripts/template.h"

namespace veltrano::pages {

// Replaces each placeholder (e.g. "__TITLE__") with its escaped value.
std::string fill(std::string_view page, std::initializer_list<scripts::Placeholder> placeholders);

}  // namespace veltrano::pages
