#pragma once
// Makes new inputs from old ones by small random edits: bytes changed,
// inserted or erased, runs repeated, words of the format spliced in. The
// same seed gives the same inputs, so that a failure can be replayed.
#include <random>
#include <string>
#include <vector>

namespace veltrano::fuzz {

class Mutator {
 public:
  Mutator(unsigned long seed, std::size_t max_len) : random_(seed), max_len_(max_len) {}

  std::string mutate(std::string input, const std::vector<std::string>& words) {
    const int edits = 1 + static_cast<int>(below(8));
    for (int i = 0; i < edits; ++i) edit(input, words);
    if (input.size() > max_len_) input.resize(max_len_);
    return input;
  }

  std::string random_bytes() {
    std::string out(below(64), '\0');
    for (char& c : out) c = static_cast<char>(below(256));
    return out;
  }

  std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

 private:
  void edit(std::string& s, const std::vector<std::string>& words) {
    const std::size_t at = below(s.size() + 1);
    switch (below(6)) {
      case 0:  // change a byte
        if (!s.empty()) s[below(s.size())] = static_cast<char>(below(256));
        break;
      case 1:  // insert a byte
        s.insert(at, 1, static_cast<char>(below(256)));
        break;
      case 2:  // erase a run
        if (!s.empty()) s.erase(below(s.size()), 1 + below(8));
        break;
      case 3:  // repeat a run, to reach depth and length limits
        if (!s.empty()) {
          const std::size_t from = below(s.size());
          const std::string run = s.substr(from, 1 + below(16));
          for (std::size_t n = 1 + below(64); n > 0 && s.size() < max_len_; --n) s.insert(at, run);
        }
        break;
      default:  // splice in a word of the format
        if (!words.empty()) s.insert(at, words[below(words.size())]);
        break;
    }
  }

  std::mt19937_64 random_;
  std::size_t max_len_;
};

}  // namespace veltrano::fuzz
