#pragma once
// The URLs bench_url parses: every http and https address written in the
// text files under a folder, deduplicated, then thinned evenly to `count`.
#include <cstddef>
#include <string>
#include <vector>

namespace veltrano::bench {

std::vector<std::string> collect_urls(const std::string& folder, std::size_t count);

}  // namespace veltrano::bench
