#pragma once
// Code-point helpers shared by the ECMAScript regular-expression translator
// and the URL pattern parsers: both read UTF-8 text code point by code point
// and both follow JavaScript's identifier rules for group names.
#include <cstddef>
#include <string>
#include <string_view>

#include "support/utf8_text.h"

namespace veltrano::regex {

// Text is read with the one UTF-8 decoder of support/.
inline constexpr char32_t kReplacementCharacter = support::replacement_code_point;
using support::append_utf8;
using support::is_surrogate;
using support::next_code_point;
using support::to_code_points;
using support::to_utf8;
using support::to_well_formed;

// JavaScript's IdentifierStartChar and IdentifierPartChar.
bool is_identifier_start(char32_t code_point);
bool is_identifier_part(char32_t code_point);

}  // namespace veltrano::regex
