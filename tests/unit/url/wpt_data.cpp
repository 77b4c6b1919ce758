/*
 * Reads a conformance file whole, mends its escapes while it is still raw text and only then
 * parses it as JSON. It also makes the exact-length heap copies that tests parse from.
 */
#include "wpt_data.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace veltrano::url::testing {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The code unit of a "\uXXXX" escape at `i`, or -1.
long escape_at(const std::string& text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  // Checking all four digits keeps stol from throwing, or from accepting a sign or a space.
  for (std::size_t k = i + 2; k < i + 6; ++k)
    if (!is_hex(text[k])) return -1;
  return std::stol(text.substr(i + 2, 4), nullptr, 16);
}

std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      out.push_back(text[i++]);
      continue;
    }
    const long unit = escape_at(text, i);
    if (unit < 0) {
      // Some other escape: copy it whole so "\\u" is not misread.
      out.append(text, i, 2);
      i += 2;
      continue;
    }
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    // At the end of the text this gives -1, so a final high surrogate counts as lone. D83D
    // followed by DE00 is copied as a pair of 12 characters; D83D followed by 0041 loses only its
    // own six, and 0041 is examined next.
    const long next = escape_at(text, i + 6);
    if (high && next >= 0xDC00 && next <= 0xDFFF) {
      out.append(text, i, 12);
      i += 12;
    } else if (high || low) {
      out.append("\\uFFFD");
      i += 6;
    } else {
      out.append(text, i, 6);
      i += 6;
    }
  }
  return out;
}

}  // namespace

nlohmann::json load_wpt_json(const std::string& name) {
  const std::string path = std::string(VELTRANO_CONFORMANCE_DIR) + "/" + name;
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(replace_lone_surrogates(text.str()));
}

ExactBuffer::ExactBuffer(std::string_view text) : data_(new char[text.size()]), size_(text.size()) {
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (size_ != 0) std::memcpy(data_.get(), text.data(), size_);
}

}  // namespace veltrano::url::testing
