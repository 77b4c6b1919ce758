// Runs a fuzz target without libFuzzer: over its seeds, then over inputs
// made by mutating them at random, for a fixed number of runs from a fixed
// seed, so that a failure can be replayed. Any compiler builds it, so the
// targets run with every unit test run (and under the sanitizers when the
// build has them).
//
//   DRIVER [--runs N] [--seed S] [--max-len L]   mutate and run
//   DRIVER FILE...                               run these inputs
//   DRIVER --write-corpus DIR                    write the seeds as files
//
// An input that crashes is saved as fuzz-crash-input in the working
// directory, to replay with DRIVER fuzz-crash-input.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "mutator.h"

namespace veltrano::fuzz {
namespace {

struct Options {
  unsigned long runs = 20000;
  unsigned long seed = 1;
  std::size_t max_len = 4096;
  std::vector<std::string> files;
  std::string corpus_dir;
};

// The input being run, for the crash handler to save.
const std::string* current_input = nullptr;
constexpr const char* crash_file = "fuzz-crash-input";

void save_crash_input(int signal_number) {
  // Only async-signal-safe calls here.
  if (current_input) {
    const int fd = ::open(crash_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      (void)::write(fd, current_input->data(), current_input->size());
      ::close(fd);
    }
    constexpr char note[] = "fuzz driver: input saved to fuzz-crash-input\n";
    (void)::write(STDERR_FILENO, note, sizeof note - 1);
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void run_one(const std::string& input) {
  current_input = &input;
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  current_input = nullptr;
}

std::optional<Options> read_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    try {
      if (arg == "--runs" && has_value) {
        options.runs = std::stoul(argv[++i]);
      } else if (arg == "--seed" && has_value) {
        options.seed = std::stoul(argv[++i]);
      } else if (arg == "--max-len" && has_value) {
        options.max_len = std::stoul(argv[++i]);
      } else if (arg == "--write-corpus" && has_value) {
        options.corpus_dir = argv[++i];
      } else if (arg.starts_with("--")) {
        return std::nullopt;
      } else {
        options.files.emplace_back(arg);
      }
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return options;
}

int write_corpus(const std::string& dir) {
  std::filesystem::create_directories(dir);
  int n = 0;
  for (const std::string& seed : seeds()) {
    std::ofstream(std::filesystem::path(dir) / ("seed-" + std::to_string(n++)), std::ios::binary) << seed;
  }
  return 0;
}

}  // namespace
}  // namespace veltrano::fuzz

int main(int argc, char** argv) {
  using namespace veltrano::fuzz;
  auto options = read_options(argc, argv);
  if (!options) {
    std::cerr << "usage: " << argv[0] << " [--runs N] [--seed S] [--max-len L] | FILE... | --write-corpus DIR\n";
    return 2;
  }
  if (!options->corpus_dir.empty()) return write_corpus(options->corpus_dir);
  for (int signal_number : {SIGILL, SIGABRT, SIGSEGV, SIGBUS, SIGFPE}) std::signal(signal_number, save_crash_input);
  if (!options->files.empty()) {
    for (const std::string& path : options->files) {
      std::ifstream file(path, std::ios::binary);
      std::ostringstream text;
      text << file.rdbuf();
      run_one(text.str());
    }
    return 0;
  }

  const auto corpus = seeds();
  const auto words = dictionary();
  Mutator mutator(options->seed, options->max_len);
  for (const std::string& seed : corpus) run_one(seed);
  for (unsigned long run = 0; run < options->runs; ++run) {
    // Mostly mutated seeds; now and then plain noise.
    run_one(mutator.below(16) == 0 ? mutator.random_bytes()
                                   : mutator.mutate(corpus[mutator.below(corpus.size())], words));
  }
  std::cout << "ran " << corpus.size() + options->runs << " inputs from seed " << options->seed << "\n";
  return 0;
}
