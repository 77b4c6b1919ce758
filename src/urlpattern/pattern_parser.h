#pragma once
// Parsing one component's pattern string ("/books/:id(\\d+)?") into a part
// list. Literal text is handed to an encoding callback, which canonicalises
// it the way the URL parser would canonicalise that component.
#include <expected>
#include <string>
#include <string_view>

#include "urlpattern/error.h"
#include "urlpattern/part_list.h"

namespace veltrano::urlpattern {

using EncodingCallback = std::expected<std::string, TypeError> (*)(std::string_view);

// `input` must be well-formed UTF-8.
std::expected<PartList, TypeError> parse_pattern_string(std::string_view input, const Options& options,
                                                        EncodingCallback encoding_callback);

}  // namespace veltrano::urlpattern
