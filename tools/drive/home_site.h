#pragma once
// What the home server answers for one request: a file from the served
// folder, a redirect from its `_redirects` table, or an error. No sockets here.
//
// Besides `_redirects`, the folder may hold `_headers` (lines "PATH NAME:
// VALUE": extra fields sent with that file) and `_break_off` (one PATH a
// line: that file's full length is announced but the connection is cut
// half-way, as a server that goes away would) and `_hold` (the same, except
// that the connection then stays open, silent, until the client goes: a
// transfer caught in the middle).
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrano::tools {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Redirect {
  int status = 0;
  std::string location;
};

// Path (percent-decoded, no query) -> redirect.
using RedirectTable = std::map<std::string, Redirect, std::less<>>;

// Lines "PATH STATUS LOCATION"; blank lines and lines starting with '#' are
// skipped. A failure names the offending line.
std::expected<RedirectTable, std::string> parse_redirects(std::string_view text);

// Path (percent-decoded, no query) -> the fields sent with it.
using PathHeaders = std::map<std::string, HeaderList, std::less<>>;

// Lines "PATH NAME: VALUE", skipped and failing as for redirects.
std::expected<PathHeaders, std::string> parse_path_headers(std::string_view text);

// The home domain itself or any name under it.
bool is_home_host(std::string_view host, std::string_view home_domain);

std::string_view content_type_for(const std::filesystem::path& file);

// The regular file a percent-decoded request path names under `root`
// (which must be canonical): a directory stands for its index.html. Nothing
// for missing files and for any path that leaves `root`, whether by ".."
// segments or through a symbolic link.
std::optional<std::filesystem::path> resolve_file(const std::filesystem::path& root, std::string_view path);

struct Reply {
  int status = 200;
  HeaderList headers;  // besides Content-Length, which the sender adds
  std::string body;    // when `file` is empty
  std::optional<std::filesystem::path> file;
  std::uintmax_t file_size = 0;
  // Cut the connection after this many bytes of the body.
  std::optional<std::uintmax_t> break_off_after;
  // Then keep the connection, sending nothing, until the client closes it.
  bool hold = false;
};

class Site {
 public:
  // Reads `root/_redirects` when there is one. `file_headers` go with every
  // file served (not with redirects or errors).
  static std::expected<Site, std::string> open(const std::string& root, std::string home_domain,
                                               HeaderList file_headers = {});

  const std::string& home_domain() const { return home_domain_; }

  // The answer to `method` on `host` + `path` (still percent-encoded).
  Reply answer(std::string_view method, std::string_view host, std::string_view path) const;

 private:
  std::filesystem::path root_;
  std::string home_domain_;
  RedirectTable redirects_;
  PathHeaders path_headers_;
  std::set<std::string, std::less<>> break_off_;
  std::set<std::string, std::less<>> hold_;
  HeaderList file_headers_;
};

// A short text/plain answer for errors.
Reply text_reply(int status, std::string_view detail);

}  // namespace veltrano::tools
