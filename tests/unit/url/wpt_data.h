#pragma once
// Loading the web-platform-tests URL data, and the exactly-sized input
// buffers the conformance tests parse from.
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace veltrano::url::testing {

// Reads VELTRANO_CONFORMANCE_DIR/<name>. Lone UTF-16 surrogates in its
// escapes become U+FFFD first, as they do when a page passes such a string
// to the URL API (and the JSON reader refuses them).
nlohmann::json load_wpt_json(const std::string& name);

// A heap copy of a text with no spare byte behind it, so that AddressSanitizer
// reports any read past its end.
class ExactBuffer {
 public:
  explicit ExactBuffer(std::string_view text);
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_;
};

}  // namespace veltrano::url::testing
