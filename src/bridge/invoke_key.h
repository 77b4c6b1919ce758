#pragma once
// The per-run secret that every bridge call must carry: 20 Z85 characters
// from 16 bytes of operating-system randomness.
//
// The key reaches the page only inside the main-frame initialisation script.
// It is never written anywhere else, so the type has no streaming operator
// and no conversion to text other than the deliberate `text()`.
#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace veltrano::bridge {

class InvokeKey {
 public:
  static constexpr std::size_t random_bytes = 16;
  static constexpr std::size_t length = 20;

  // A fresh key; fails when the entropy source does, which ends start-up.
  static std::expected<InvokeKey, std::error_code> generate();

  // The key itself, for the one script that hands it to the page.
  std::string_view text() const { return text_; }

  // Whether a call's key is this one, compared byte for byte.
  bool matches(std::string_view candidate) const { return candidate == text_; }

 private:
  explicit InvokeKey(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

}  // namespace veltrano::bridge
