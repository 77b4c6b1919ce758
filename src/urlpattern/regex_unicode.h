#pragma once
// Code-point helpers shared by the ECMAScript regular-expression translator
// and the URL pattern parsers: both read UTF-8 text code point by code point
// and both follow JavaScript's identifier rules for group names.
#include <cstddef>
#include <string>
#include <string_view>

namespace veltrano::regex {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Decodes the code point at `pos` and advances `pos` past it. An ill-formed
// sequence yields U+FFFD and is skipped by its maximal invalid prefix, as the
// WHATWG UTF-8 decoder does. `pos` must be below text.size().
char32_t next_code_point(std::string_view text, std::size_t& pos);

void append_utf8(std::string& out, char32_t code_point);

std::u32string to_code_points(std::string_view utf8);
std::string to_utf8(std::u32string_view code_points);

// The text with every ill-formed sequence replaced by U+FFFD: what a
// JavaScript string becomes when an API takes it as a USVString.
std::string to_well_formed(std::string_view utf8);

bool is_surrogate(char32_t code_point);

// JavaScript's IdentifierStartChar and IdentifierPartChar.
bool is_identifier_start(char32_t code_point);
bool is_identifier_part(char32_t code_point);

}  // namespace veltrano::regex
