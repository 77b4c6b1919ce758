#pragma once
// What each fuzz target defines: the libFuzzer entry point, and the seed
// inputs the plain driver mutates (and can write out as a starting corpus
// for libFuzzer).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace veltrano::fuzz {

std::vector<std::string> seeds();

// Fragments worth splicing into inputs: delimiters and edge values of the
// formats the targets read.
std::vector<std::string> dictionary();

// Stops the run at a broken invariant, the same way under libFuzzer and
// under the plain driver.
[[noreturn]] inline void invariant_broken() { __builtin_trap(); }

inline void check(bool condition) {
  if (!condition) invariant_broken();
}

}  // namespace veltrano::fuzz
