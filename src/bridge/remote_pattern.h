#pragma once
// The URL pattern of a grant for remote pages: compiled once from its text,
// then matched against caller addresses without compiling or parsing
// anything.
//
// The text is read as a whole URL pattern (no base address) with three
// adjustments that make a bare origin mean "anything on this origin":
// 1. a pathname that is absent, empty or "/" becomes "*";
// 2. a search or hash that is absent or empty becomes "*";
// 3. a special scheme's default port becomes "" (only the default port).
// So "https://example.com" admits every https page on exactly that host and
// port 443, and "https://*.example.com" every page on its sub-domains.
#include <expected>
#include <string>
#include <string_view>

#include "url/url.h"
#include "urlpattern/urlpattern.h"

namespace veltrano::bridge {

class RemotePattern {
 public:
  // The error is the message of the pattern's TypeError.
  static std::expected<RemotePattern, std::string> create(std::string_view text);

  bool matches(const url::Url& address) const { return pattern_.test(address); }

  const std::string& text() const { return text_; }
  const urlpattern::UrlPattern& pattern() const { return pattern_; }

 private:
  RemotePattern(std::string text, urlpattern::UrlPattern pattern)
      : text_(std::move(text)), pattern_(std::move(pattern)) {}

  std::string text_;
  urlpattern::UrlPattern pattern_;
};

}  // namespace veltrano::bridge
