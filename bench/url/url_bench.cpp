// bench_url: parse time of real-world URLs, per URL and per byte.
//
//   bench_url [--source=DIR] [--count=N] [benchmark flags]
//
// DIR defaults to the folder set at configure time; N (default 5000) is how
// many distinct URLs are taken from it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"
#include "url_corpus.h"

namespace {

std::vector<std::string> corpus;
std::size_t corpus_bytes = 0;

void report(benchmark::State& state, std::size_t urls, std::size_t bytes) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * urls));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["time_per_url"] = benchmark::Counter(static_cast<double>(urls),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_ParseAbsolute(benchmark::State& state) {
  std::size_t failures = 0;
  for (auto _ : state) {
    for (const auto& text : corpus) {
      auto parsed = veltrano::url::parse(text);
      failures += parsed.has_value() ? 0 : 1;
      benchmark::DoNotOptimize(parsed);
    }
  }
  state.counters["failed"] = static_cast<double>(failures / std::max<std::size_t>(state.iterations(), 1));
  report(state, corpus.size(), corpus_bytes);
}
BENCHMARK(BM_ParseAbsolute);

// The path, query and fragment of each URL resolved against a base, as a page's links are.
void BM_ParseRelative(benchmark::State& state) {
  const auto base = veltrano::url::parse("https://www.example.com/docs/guide/index.html?lang=en");
  std::vector<std::string> relative;
  std::size_t bytes = 0;
  for (const auto& text : corpus) {
    const auto parsed = veltrano::url::parse(text);
    if (!parsed || !parsed->is_special()) continue;
    std::string rest(parsed->pathname_view().substr(1));
    rest += parsed->search() + parsed->hash();
    bytes += rest.size();
    relative.push_back(std::move(rest));
  }
  for (auto _ : state) {
    for (const auto& text : relative) {
      auto parsed = veltrano::url::parse(text, &*base);
      benchmark::DoNotOptimize(parsed);
    }
  }
  report(state, relative.size(), bytes);
}
BENCHMARK(BM_ParseRelative);

// Only the getters the shell reads most, on records already parsed.
void BM_Getters(benchmark::State& state) {
  std::vector<veltrano::url::Url> parsed;
  for (const auto& text : corpus)
    if (auto url = veltrano::url::parse(text)) parsed.push_back(std::move(*url));
  for (auto _ : state) {
    for (const auto& url : parsed) {
      benchmark::DoNotOptimize(url.scheme());
      benchmark::DoNotOptimize(url.hostname_view());
      benchmark::DoNotOptimize(url.href_view());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * parsed.size()));
}
BENCHMARK(BM_Getters);

}  // namespace

int main(int argc, char** argv) {
  std::string source = VELTRANO_URL_BENCH_SOURCE;
  std::size_t count = 5000;
  // Take our own flags out before the benchmark library reads the rest.
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--source="))
      source = arg.substr(9);
    else if (arg.starts_with("--count="))
      count = std::strtoul(argv[i] + 8, nullptr, 10);
    else
      rest.push_back(argv[i]);
  }
  corpus = veltrano::bench::collect_urls(source, count);
  if (corpus.empty()) {
    std::fprintf(stderr, "bench_url: no http(s) URLs found under %s\n", source.c_str());
    return 2;
  }
  for (const auto& text : corpus) corpus_bytes += text.size();
  std::fprintf(stderr, "bench_url: %zu URLs (%zu bytes, %.1f bytes each) from %s\n", corpus.size(), corpus_bytes,
               static_cast<double>(corpus_bytes) / static_cast<double>(corpus.size()), source.c_str());
  int rest_argc = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_argc, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
