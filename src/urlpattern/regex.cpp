#define PCRE2_CODE_UNIT_WIDTH 8
#include "urlpattern/regex.h"

#include <pcre2.h>

#include <algorithm>
#include <cstdint>

#include "urlpattern/regex_translate.h"

namespace veltrano::regex {

struct Regex::Compiled {
  pcre2_code* code = nullptr;
  std::size_t group_count = 0;
  std::vector<CaptureFixup> fixups;
  std::string translated;

  Compiled() = default;
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled() { pcre2_code_free(code); }
};

namespace {

// Match data sized for the largest pattern this thread has run, so that a
// match allocates nothing once a thread has warmed up.
class ThreadMatchData {
 public:
  ~ThreadMatchData() { pcre2_match_data_free(data_); }

  pcre2_match_data* for_pairs(std::uint32_t pairs) {
    if (data_ == nullptr || pairs > pairs_) {
      pcre2_match_data_free(data_);
      pairs_ = std::max<std::uint32_t>(pairs, 16);
      data_ = pcre2_match_data_create(pairs_, nullptr);
    }
    return data_;
  }

 private:
  pcre2_match_data* data_ = nullptr;
  std::uint32_t pairs_ = 0;
};

thread_local ThreadMatchData t_match_data;

std::string pcre2_error_text(int code) {
  PCRE2_UCHAR buffer[256];
  const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (length < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

SyntaxError invalid(std::string_view pattern, const Flags& flags, std::string_view reason) {
  return {"Invalid regular expression: /" + std::string(pattern) + "/" +
          (flags.ignore_case ? "vi" : "v") + ": " + std::string(reason)};
}

// Brings PCRE2's captures in line with JavaScript's where a capturing
// group is quantified (see CaptureFixup).
void apply_fixups(const std::vector<CaptureFixup>& fixups, Captures& captures) {
  for (const CaptureFixup& fixup : fixups) {
    const auto& outer = captures[fixup.group];
    if (!outer) continue;
    if (fixup.optional_once && outer->empty()) {
      for (std::size_t i = fixup.group; i <= fixup.last_nested; ++i) captures[i].reset();
      continue;
    }
    if (fixup.repeated) {
      for (std::size_t i = fixup.group + 1; i <= fixup.last_nested; ++i) {
        if (captures[i] && captures[i]->data() < outer->data()) captures[i].reset();
      }
    }
  }
}

// Runs the compiled pattern. The JIT keeps its backtracking on a small
// fixed stack (32 KiB) and gives up where an expression backtracks deeply
// over a long subject ("([^/]+?){2,}" over a thousand characters); the
// interpreter keeps that state on the heap, so it finishes the match
// instead of a wrong "no match".
int run_match(const pcre2_code* code, const char* text, std::size_t size, pcre2_match_data* data) {
  const auto subject = reinterpret_cast<PCRE2_SPTR>(text);
  const int result = pcre2_match(code, subject, size, 0, 0, data, nullptr);
  if (result != PCRE2_ERROR_JIT_STACKLIMIT) return result;
  return pcre2_match(code, subject, size, 0, PCRE2_NO_JIT, data, nullptr);
}

}  // namespace

std::expected<Regex, SyntaxError> Regex::compile(std::string_view pattern, Flags flags, Jit jit) {
  auto translation = translate(pattern, flags.ignore_case);
  if (!translation) return std::unexpected(invalid(pattern, flags, translation.error().message));

  auto compiled = std::make_shared<Compiled>();
  compiled->group_count = translation->group_count;
  compiled->fixups = std::move(translation->fixups);
  compiled->translated = std::move(translation->pattern);

  // No PCRE2_UCP: \b must keep JavaScript's ASCII notion of a word character.
  // Case-insensitive matching still folds all of Unicode in UTF mode.
  std::uint32_t options = PCRE2_UTF | PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C;
  if (flags.ignore_case) options |= PCRE2_CASELESS;
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(compiled->translated.data()),
                                 compiled->translated.size(), options, &error_code, &error_offset,
                                 nullptr);
  if (compiled->code == nullptr) {
    return std::unexpected(
        invalid(pattern, flags, "not supported by this engine (" + pcre2_error_text(error_code) + ")"));
  }
  // Without a JIT (unsupported platform, no executable memory) PCRE2 falls
  // back to its interpreter on its own.
  if (jit == Jit::kCompile) pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);
  return Regex(std::move(compiled));
}

std::size_t Regex::group_count() const { return compiled_->group_count; }

const std::string& Regex::translated() const { return compiled_->translated; }

bool Regex::search(std::string_view subject) const {
  pcre2_match_data* data = t_match_data.for_pairs(static_cast<std::uint32_t>(compiled_->group_count + 1));
  // PCRE2 10.42 refuses a null subject even when it is empty.
  const char* text = subject.data() != nullptr ? subject.data() : "";
  return run_match(compiled_->code, text, subject.size(), data) > 0;
}

bool Regex::search(std::string_view subject, Captures& captures) const {
  const std::size_t pairs = compiled_->group_count + 1;
  pcre2_match_data* data = t_match_data.for_pairs(static_cast<std::uint32_t>(pairs));
  const char* text = subject.data() != nullptr ? subject.data() : "";
  const int result = run_match(compiled_->code, text, subject.size(), data);
  if (result <= 0) return false;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  captures.assign(pairs, std::nullopt);
  for (std::size_t i = 0; i < pairs; ++i) {
    const PCRE2_SIZE start = ovector[2 * i];
    if (start == PCRE2_UNSET) continue;
    captures[i] = std::string_view(text + start, ovector[2 * i + 1] - start);
  }
  apply_fixups(compiled_->fixups, captures);
  return true;
}

}  // namespace veltrano::regex
