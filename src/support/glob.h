#pragma once
// Shell-style wildcard matching over a whole text, case-sensitive.
//
//   *        any run of characters, the empty run and "/" included
//   ?        exactly one character
//   [...]    one character from a class: single characters, ranges "a-z",
//            POSIX classes "[:alpha:]" (ASCII only), single-character
//            "[.c.]" and "[=c=]"; "[!...]" or "[^...]" negates; a "]" right
//            after the opening (or the negation) is a member
//   \c       the character c itself, inside or outside a class
//
// The rules are those of fnmatch(3) with no flags, which is what both users
// need: window and web-view label patterns, where "*" admits every label,
// and address scopes such as "https://*", where "*" has to run across the
// "/" of the path. FNM_PATHNAME would stop "*" at every "/" and break the
// address scopes, so it is deliberately not modelled.
//
// NOTE: unlike glibc's fnmatch, matching does not depend on the process
// locale (the GTK layer switches it to the user's): "?" and classes work on
// UTF-8 code points, a byte that is not valid UTF-8 counts as one character
// of its own, and the POSIX classes only know ASCII.
#include <string_view>

namespace veltrano::support {

// True when `pattern` matches all of `text`. A pattern that cannot match
// anything (a trailing lone "\", an unknown class name such as "[[:foo:]]")
// matches nothing; an unclosed "[" stands for itself.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace veltrano::support
