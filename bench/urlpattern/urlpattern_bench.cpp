// bench_urlpattern: what URL patterns cost. Times are per call.
//
// - Compile/<pattern>: building a UrlPattern from its text.
// - TestParsedUrl/<pattern>: test() on an already parsed URL (the path the
//   grant table takes), for a matching and a non-matching address.
// - TestString/<pattern>: test() on a URL string (parsing included).
// - RemotePatternMatches/<pattern>: the grant table's two patterns.
// - Engine*/...: one generated component expression run by each candidate
//   engine: this wrapper (PCRE2 JIT), PCRE2's interpreter, std::regex.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <regex>
#include <string>
#include <vector>

#include "bridge/remote_pattern.h"
#include "urlpattern/regex.h"
#include "url/url.h"
#include "urlpattern/urlpattern.h"

namespace {

using veltrano::urlpattern::UrlPattern;

// A pattern with one address it must accept and one it must refuse. BM_TestParsedUrl checks both
// claims before timing, and the name becomes part of the benchmark names.
struct PatternCase {
  const char* name;
  const char* pattern;
  const char* matching;
  const char* other;
};

// Each refused address fails in one component: the host in the first two cases, the path in the
// next two (films is not books, abc is not digits) and the protocol in the last. The accepted
// address of optional_parts fills every optional piece: the s, the sub-domain and the endpoint. A
// new entry here adds four benchmarks.
const std::vector<PatternCase> kPatterns = {
    {"home_domain", "https://veltrano.com", "https://veltrano.com/inbox?tab=2", "https://xveltrano.com/"},
    {"sub_domains", "https://*.veltrano.com", "https://app.veltrano.com/inbox", "https://veltrano.com.evil.net/"},
    {"named_groups", "https://example.com/books/:genre/:id", "https://example.com/books/sf/42",
     "https://example.com/films/sf/42"},
    {"custom_regexp", "https://example.com/books/:id(\\d+)", "https://example.com/books/42",
     "https://example.com/books/abc"},
    {"optional_parts", "http{s}?://{*.}?example.com/:product/:endpoint?", "https://shop.example.com/tea/buy",
     "ftp://example.com/tea/buy"},
};

// The pattern is local to the loop body, so its destruction is timed along with its creation.
void BM_Compile(benchmark::State& state, const PatternCase& c) {
  for (auto _ : state) {
    auto pattern = UrlPattern::create(c.pattern);
    benchmark::DoNotOptimize(pattern);
  }
}

void BM_TestParsedUrl(benchmark::State& state, const PatternCase& c, bool matching) {
  const auto pattern = UrlPattern::create(c.pattern);
  const auto url = veltrano::url::parse(matching ? c.matching : c.other);
  // The null checks come first, so neither result is dereferenced after a failure. A wrong answer
  // is reported as an error instead of being timed as if it were the intended case.
  if (!pattern || !url || pattern->test(*url) != matching) {
    state.SkipWithError("the case does not behave as described");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(pattern->test(*url));
}

void BM_TestString(benchmark::State& state, const PatternCase& c) {
  const auto pattern = UrlPattern::create(c.pattern);
  if (!pattern) {
    state.SkipWithError("the pattern does not compile");
    return;
  }
  // Copied once outside the loop, so making the string is not part of the figure.
  const std::string address = c.matching;
  for (auto _ : state) benchmark::DoNotOptimize(pattern->test(address));
}

// Only the parsing of the pattern and the address is checked. The answer of matches() is not
// compared with an expected one, so the benchmark name alone tells which outcome is meant.
void BM_RemotePatternMatches(benchmark::State& state, const char* text, const char* address) {
  const auto pattern = veltrano::bridge::RemotePattern::create(text);
  const auto url = veltrano::url::parse(address);
  if (!pattern || !url) {
    state.SkipWithError("bad pattern or address");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(pattern->matches(*url));
}

// One component expression as the URL pattern generates it, and a subject.
struct EngineCase {
  const char* name;
  const char* expression;  // valid for all three engines
  const char* subject;
};

// Each subject matches its expression, so the engines are compared on successful searches with
// captures: app for the first, sf and 42 for the second, 1234567 for the third. The lazy groups of
// the second grow one character at a time until a slash or the end follows.
const std::vector<EngineCase> kEngineCases = {
    {"hostname_wildcard", "^(.*)\\.veltrano\\.com$", "app.veltrano.com"},
    {"pathname_groups", "^\\/books(?:\\/([^\\/]+?))(?:\\/([^\\/]+?))$", "/books/sf/42"},
    {"pathname_regexp", "^\\/books(?:\\/(\\d+))$", "/books/1234567"},
};

// The compile result is used unchecked, so an expression in kEngineCases must be one that
// Regex::compile accepts. The captures object lives outside the loop and is reused by each search.
void BM_EnginePcre2Jit(benchmark::State& state, const EngineCase& c) {
  const auto regex = veltrano::regex::Regex::compile(c.expression);
  const std::string subject = c.subject;
  veltrano::regex::Captures captures;
  for (auto _ : state) benchmark::DoNotOptimize(regex->search(subject, captures));
}

void BM_EnginePcre2Interpreter(benchmark::State& state, const EngineCase& c) {
  // The translated pattern, so both PCRE2 runs do the same work.
  const std::string translated = veltrano::regex::Regex::compile(c.expression)->translated();
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                                   PCRE2_UTF, &error, &offset, nullptr);
  // Sized from the pattern, so there is room for all its groups, and reused for each match to keep
  // allocation out of the loop.
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  const std::string subject = c.subject;
  for (auto _ : state) {
    // PCRE2_NO_JIT holds the match to the interpreter. As PCRE2_NO_UTF_CHECK is not passed, each
    // call also validates the subject as UTF-8.
    benchmark::DoNotOptimize(pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                                         PCRE2_NO_JIT, data, nullptr));
  }
  pcre2_match_data_free(data);
  pcre2_code_free(code);
}

void BM_EngineStdRegex(benchmark::State& state, const EngineCase& c) {
  const std::regex regex(c.expression, std::regex::ECMAScript);
  const std::string subject = c.subject;
  // The match keeps iterators into the subject, so the subject has to be a named string that
  // outlives it.
  std::smatch match;
  for (auto _ : state) benchmark::DoNotOptimize(std::regex_search(subject, match, regex));
}

// Times the whole of Regex::compile, including the release of each result, and not the PCRE2 call
// alone.
void BM_EngineCompilePcre2(benchmark::State& state, const EngineCase& c) {
  for (auto _ : state) benchmark::DoNotOptimize(veltrano::regex::Regex::compile(c.expression));
}

void BM_EngineCompileStdRegex(benchmark::State& state, const EngineCase& c) {
  for (auto _ : state) benchmark::DoNotOptimize(std::regex(c.expression, std::regex::ECMAScript));
}

// Registers 39 benchmarks: four for each of the five patterns, four for the grant table's patterns
// and five for each of the three engine cases. The slash-separated names let --benchmark_filter
// select a group, such as EngineMatch/std_regex.
int register_all() {
  for (const auto& c : kPatterns) {
    benchmark::RegisterBenchmark((std::string("Compile/") + c.name).c_str(), BM_Compile, c);
    benchmark::RegisterBenchmark((std::string("TestParsedUrl/") + c.name + "/match").c_str(), BM_TestParsedUrl, c,
                                 true);
    benchmark::RegisterBenchmark((std::string("TestParsedUrl/") + c.name + "/no_match").c_str(),
                                 BM_TestParsedUrl, c, false);
    benchmark::RegisterBenchmark((std::string("TestString/") + c.name).c_str(), BM_TestString, c);
  }
  benchmark::RegisterBenchmark("RemotePatternMatches/home_domain/start_url", BM_RemotePatternMatches,
                               "https://veltrano.com", "https://veltrano.com/");
  benchmark::RegisterBenchmark("RemotePatternMatches/home_domain/foreign", BM_RemotePatternMatches,
                               "https://veltrano.com", "https://example.org/some/page?q=1");
  // The two sub-domain cases differ in where the domain stands: a.b.veltrano.com ends with it and
  // puts two labels in place of the star, while veltrano.com.evil.net only starts with it.
  benchmark::RegisterBenchmark("RemotePatternMatches/sub_domains/two_levels", BM_RemotePatternMatches,
                               "https://*.veltrano.com", "https://a.b.veltrano.com/inbox?tab=2#top");
  benchmark::RegisterBenchmark("RemotePatternMatches/sub_domains/lookalike", BM_RemotePatternMatches,
                               "https://*.veltrano.com", "https://veltrano.com.evil.net/");
  for (const auto& c : kEngineCases) {
    benchmark::RegisterBenchmark((std::string("EngineMatch/pcre2_jit/") + c.name).c_str(), BM_EnginePcre2Jit, c);
    benchmark::RegisterBenchmark((std::string("EngineMatch/pcre2_interpreter/") + c.name).c_str(),
                                 BM_EnginePcre2Interpreter, c);
    benchmark::RegisterBenchmark((std::string("EngineMatch/std_regex/") + c.name).c_str(), BM_EngineStdRegex, c);
    benchmark::RegisterBenchmark((std::string("EngineCompile/pcre2_jit/") + c.name).c_str(),
                                 BM_EngineCompilePcre2, c);
    benchmark::RegisterBenchmark((std::string("EngineCompile/std_regex/") + c.name).c_str(),
                                 BM_EngineCompileStdRegex, c);
  }
  return 0;
}

// The initialiser runs register_all before main. It has to stay below kPatterns and kEngineCases,
// because globals in one source file are built in the order they are written and the loops would
// otherwise read vectors not yet constructed.
const int registered = register_all();

}  // namespace

// The generated main reads the benchmark flags and runs what has been registered by then.
BENCHMARK_MAIN();
