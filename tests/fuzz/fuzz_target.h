#pragma once
// What each fuzz target defines: the libFuzzer entry point, and the seed
// inputs the plain driver mutates (and can write out as a starting corpus
// for libFuzzer).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <source_location>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace veltrano::fuzz {

std::vector<std::string> seeds();

// Fragments worth splicing into inputs: delimiters and edge values of the
// formats the targets read.
std::vector<std::string> dictionary();

// Stops the run at a broken invariant, the same way under libFuzzer and
// under the plain driver. The line is written first: an optimised build
// folds every trap into one, so the trap's own location says nothing.
[[noreturn]] inline void invariant_broken(std::source_location where = std::source_location::current()) {
  std::fprintf(stderr, "fuzz invariant broken at %s:%u\n", where.file_name(), static_cast<unsigned>(where.line()));
  __builtin_trap();
}

inline void check(bool condition, std::source_location where = std::source_location::current()) {
  if (!condition) invariant_broken(where);
}

}  // namespace veltrano::fuzz
