#pragma once
// The programs the opener hands addresses to. Absolute paths: the program
// path is never searched.
#include <array>
#include <string_view>

#include "opener/launch.h"

namespace veltrano::opener {

#if defined(__APPLE__)
// Tried in order; each receives the address as its only argument.
inline constexpr std::array<std::string_view, 1> default_launchers = {"/usr/bin/open"};
// Opens an address with a named application: open ADDRESS -a APPLICATION.
inline constexpr std::string_view named_application_launcher = "/usr/bin/open";
#else
inline constexpr std::array<std::string_view, 1> default_launchers = {"/usr/bin/xdg-open"};
// xdg-open cannot name an application; GTK's launcher starts one by its
// desktop entry id: gtk-launch APPLICATION ADDRESS.
inline constexpr std::string_view named_application_launcher = "/usr/bin/gtk-launch";
#endif

// The command that opens `address` with `application` through `launcher`,
// its arguments in the order that launcher expects.
Command named_application_command(std::string_view launcher, std::string_view address, std::string_view application);

}  // namespace veltrano::opener
