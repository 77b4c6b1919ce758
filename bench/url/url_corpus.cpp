#include "url_corpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <unordered_set>

namespace veltrano::bench {

namespace {

// Where an address written in running text ends.
bool ends_address(unsigned char c) {
  // Bytes of 0x80 and above do not end an address, so unescaped UTF-8 letters stay in it; the
  // unsigned parameter keeps them from comparing as negative.
  return c <= 0x20 || c == 0x7F || std::string_view("<>\"'`(){}[]\\").find(static_cast<char>(c)) != std::string_view::npos;
}

void extract(std::string_view text, std::unordered_set<std::string>& seen, std::vector<std::string>& out) {
  // The search resumes four bytes on, not past the address, so a URL inside another's query is
  // also taken as an entry of its own.
  for (std::size_t at = text.find("http"); at != std::string_view::npos; at = text.find("http", at + 4)) {
    const std::string_view rest = text.substr(at);
    if (!rest.starts_with("http://") && !rest.starts_with("https://")) continue;
    std::size_t end = 0;
    while (end < rest.size() && !ends_address(static_cast<unsigned char>(rest[end]))) ++end;
    // A sentence's full stop or comma is not part of the address.
    while (end > 0 && std::string_view(".,;:!?").find(rest[end - 1]) != std::string_view::npos) --end;
    std::string address(rest.substr(0, end));
    if (seen.insert(address).second) out.push_back(std::move(address));
  }
}

}  // namespace

std::vector<std::string> collect_urls(const std::string& folder, std::size_t count) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    // Compressed files are skipped; so are very large ones.
    if (it->is_regular_file(error) && it->path().extension() != ".gz" && it->file_size(error) < (4u << 20))
      files.push_back(it->path());
  }
  // Directory iteration has no fixed order; sorting makes the sample repeatable.
  std::sort(files.begin(), files.end());

  std::unordered_set<std::string> seen;
  std::vector<std::string> all;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    extract(text, seen, all);
  }
  if (all.size() <= count) return all;
  std::vector<std::string> sample;
  sample.reserve(count);
  // With 10 addresses and a count of 4 this picks indexes 0, 2, 5 and 7. The list is longer than
  // count here, so no index repeats and no moved-from string is taken.
  for (std::size_t i = 0; i < count; ++i) sample.push_back(std::move(all[i * all.size() / count]));
  return sample;
}

}  // namespace veltrano::bench
