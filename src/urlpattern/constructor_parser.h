#pragma once
// Splitting a whole URL-like pattern ("https://*.example.com/:id") into its
// component patterns. Braced groups and regular expressions are skipped
// over, so pattern syntax never ends a component early.
#include <expected>
#include <string_view>

#include "urlpattern/error.h"
#include "urlpattern/init.h"

namespace veltrano::urlpattern {

// `input` must be well-formed UTF-8. Components the string does not reach
// stay absent, except that a hostname without a port sets the port to ""
// (the default port), and components skipped between two given ones are set
// to their empty value.
std::expected<Init, TypeError> parse_constructor_string(std::string_view input);

}  // namespace veltrano::urlpattern
