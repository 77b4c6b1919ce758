/*
 * Answers requests for one domain and its sub-domains from a folder on disk. Opening a site
 * resolves the folder to its canonical path and parses the control files into tables once, so
 * later edits to those files need a new open. Answering only reads these tables, and checks the
 * host, then the method, then redirects, then files. Table keys and request paths are both
 * percent-decoded, which is what makes them match. A file's reply carries its path and size, not
 * its bytes.
 */
#include "home_site.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include <libsoup/soup.h>

#include "url/percent.h"
#include "url/url.h"

namespace veltrano::tools {
namespace {

namespace fs = std::filesystem;

// Suffixes must be lower case and keep their dot, because content_type_for lower-cases the
// extension before comparing.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> content_types{{
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".txt", "text/plain; charset=utf-8"},
}};
constexpr std::string_view default_content_type = "application/octet-stream";

constexpr std::array<int, 5> redirect_statuses{301, 302, 303, 307, 308};

// Runs of spaces and tabs count as one separator, so "/a  302\t/b" gives three fields. The views
// point into `line`, whose text must outlive them.
std::vector<std::string_view> split_blanks(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// One line of a control file that is neither blank nor a comment ("#").
struct Entry {
  std::size_t number;     // from 1
  std::string_view line;  // without its line break
  // Never empty, so callers may read fields[0] unchecked.
  std::vector<std::string_view> fields;
};

// The entries view `text` and own nothing, so it must stay alive while they are used. Skipped
// lines are still counted, which keeps the numbers in error messages true to the file.
std::vector<Entry> entries(std::string_view text) {
  std::vector<Entry> out;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // split_blanks does not split at a carriage return, so one left here would stick to the last
    // field.
    if (line.ends_with('\r')) line.remove_suffix(1);
    auto fields = split_blanks(line);
    // Only a "#" that begins the first field makes a comment; a later one, as in the location
    // "/new#top", is data.
    if (fields.empty() || fields.front().starts_with('#')) continue;
    out.push_back({number, line, std::move(fields)});
  }
  return out;
}

std::unexpected<std::string> line_error(std::string_view file, std::size_t number, std::string_view what) {
  return std::unexpected(std::string(file) + " line " + std::to_string(number) + ": " + std::string(what));
}

// Compares whole path components, so "/srv/site2" is not within "/srv/site" although the string
// starts the same. Both paths must already be canonical; the root counts as within itself.
bool is_within(const fs::path& root, const fs::path& path) {
  const auto [root_end, _] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return root_end == root.end();
}

// The canonical form of `path` when it exists and stays under `root`.
std::optional<fs::path> canonical_within(const fs::path& root, const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::canonical(path, error);
  // Tested after links are resolved, so a link under the root that leads outside it is refused.
  if (error || !is_within(root, resolved)) return std::nullopt;
  return resolved;
}

}  // namespace

// The first bad line fails the whole parse. "/old 301 /new" maps "/old" to status 301 and location
// "/new".
std::expected<RedirectTable, std::string> parse_redirects(std::string_view text) {
  RedirectTable table;
  for (const auto& [number, line, fields] : entries(text)) {
    const auto error = [number](std::string_view what) { return line_error("_redirects", number, what); };
    if (fields.size() != 3) return error("expected \"PATH STATUS LOCATION\"");
    const std::string_view path = fields[0];
    const std::string_view status_text = fields[1];
    if (!path.starts_with('/')) return error("the path must start with \"/\"");

    int status = 0;
    const auto [status_end, status_error] =
        std::from_chars(status_text.data(), status_text.data() + status_text.size(), status);
    // from_chars stops at the first non-digit, so "302x" yields 302 without an error; comparing
    // the end pointer is what rejects it.
    if (status_error != std::errc{} || status_end != status_text.data() + status_text.size() ||
        std::find(redirect_statuses.begin(), redirect_statuses.end(), status) == redirect_statuses.end()) {
      return error("the status must be 301, 302, 303, 307 or 308, not \"" + std::string(status_text) + "\"");
    }
    // The query is cut before decoding, so an encoded "?" stays in the key: "/a%3Fb?x" becomes
    // "/a?b".
    const std::string key = url::percent_decode(path.substr(0, path.find('?')));
    // emplace keeps the first entry and reports the clash. Decoded keys are compared, so "/%61"
    // and "/a" count as the same path.
    if (!table.emplace(key, Redirect{status, std::string(fields[2])}).second) {
      return error("\"" + std::string(path) + "\" is redirected twice");
    }
  }
  return table;
}

std::expected<PathHeaders, std::string> parse_path_headers(std::string_view text) {
  PathHeaders table;
  for (const auto& [number, line, fields] : entries(text)) {
    const auto error = [number](std::string_view what) { return line_error("_headers", number, what); };
    const std::string_view path = fields[0];
    if (!path.starts_with('/')) return error("the path must start with \"/\"");
    // Taken from the line rather than from `fields`, to keep the blanks inside a value such as
    // "no-store, max-age=0".
    std::string_view field = line.substr(line.find(path) + path.size());
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
    const auto colon = field.find(':');
    if (colon == std::string_view::npos || colon == 0) return error("expected \"PATH NAME: VALUE\"");
    std::string_view value = field.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    // A repeated path adds another field in file order, whereas a repeated redirect is an error.
    table[url::percent_decode(path.substr(0, path.find('?')))].emplace_back(std::string(field.substr(0, colon)),
                                                                            std::string(value));
  }
  return table;
}

// Compares bytes, so `host` must be lower case and without a port. For "veltrano.com",
// "a.veltrano.com" passes with a dot at index 14 - 12 - 1 = 1, while "notveltrano.com" has a "t"
// before the suffix and fails. The size test keeps that index in range and refuses an empty label.
bool is_home_host(std::string_view host, std::string_view home_domain) {
  if (host == home_domain) return true;
  return host.size() > home_domain.size() + 1 && host.ends_with(home_domain) &&
         host[host.size() - home_domain.size() - 1] == '.';
}

std::string_view content_type_for(const fs::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [suffix, type] : content_types) {
    if (suffix == extension) return type;
  }
  return default_content_type;
}

// Expects a canonical root and an already decoded path, so that an encoded ".." is seen as one. A
// folder stands for its index.html, and "/" for the root's.
std::optional<fs::path> resolve_file(const fs::path& root, std::string_view path) {
  // System calls end a path at a NUL, so the file opened would differ from the one named.
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  fs::path candidate = root;
  std::string_view rest = path;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    // Refused even where it would stay inside the root, as in "/a/../b".
    if (segment == "..") return std::nullopt;
    if (segment.empty() || segment == ".") continue;
    candidate /= segment;
  }
  auto resolved = canonical_within(root, candidate);
  if (!resolved) return std::nullopt;
  std::error_code error;
  if (fs::is_directory(*resolved, error)) {
    // Checked again because index.html may itself be a link out of the root.
    resolved = canonical_within(root, *resolved / "index.html");
    if (!resolved) return std::nullopt;
  }
  if (!fs::is_regular_file(*resolved, error)) return std::nullopt;
  return resolved;
}

// A 404 with detail "/x" gets the body "404 Not Found: /x" and a line break.
Reply text_reply(int status, std::string_view detail) {
  Reply reply;
  reply.status = status;
  reply.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  reply.body = std::to_string(status) + " " + soup_status_get_phrase(static_cast<guint>(status)) + ": " + std::string(detail) + "\n";
  return reply;
}

std::expected<Site, std::string> Site::open(const std::string& root, std::string home_domain,
                                            HeaderList file_headers) {
  const auto domain = url::parse("http://" + home_domain + "/");
  // The name must come back unchanged from the URL parser, since is_home_host later compares it
  // byte for byte.
  if (!domain || domain->hostname_view() != home_domain || home_domain.ends_with('.')) {
    return std::unexpected("\"" + home_domain + "\" is not a lower-case host name");
  }
  std::error_code error;
  const fs::path canonical_root = fs::canonical(root, error);
  if (error || !fs::is_directory(canonical_root, error)) {
    return std::unexpected("\"" + root + "\" is not a folder");
  }

  Site site;
  site.root_ = canonical_root;
  site.home_domain_ = std::move(home_domain);
  site.file_headers_ = std::move(file_headers);
  const fs::path redirects_file = canonical_root / "_redirects";
  if (fs::exists(redirects_file, error)) {
    std::ifstream in(redirects_file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) return std::unexpected("cannot read " + redirects_file.string());
    auto table = parse_redirects(text.str());
    if (!table) return std::unexpected(table.error());
    site.redirects_ = std::move(*table);
  }
  // A missing file reads as empty text, which parses to no entries; nullopt is kept for a file
  // that exists but cannot be opened.
  const auto read_control = [&](const char* name) -> std::optional<std::string> {
    const fs::path file = canonical_root / name;
    if (!fs::exists(file, error)) return std::string();
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) return std::nullopt;
    return text.str();
  };
  const auto headers_text = read_control("_headers");
  if (!headers_text) return std::unexpected("cannot read " + (canonical_root / "_headers").string());
  auto headers = parse_path_headers(*headers_text);
  if (!headers) return std::unexpected(headers.error());
  site.path_headers_ = std::move(*headers);
  for (const auto& [name, paths] : {std::pair{"_break_off", &site.break_off_}, std::pair{"_hold", &site.hold_}}) {
    const auto text = read_control(name);
    if (!text) return std::unexpected("cannot read " + (canonical_root / name).string());
    for (const auto& entry : entries(*text)) {
      // Each field is a path of its own, so one line may name several.
      for (auto path : entry.fields) paths->insert(url::percent_decode(path));
    }
  }
  return site;
}

// `path` comes still encoded and without its query, as no "?" is cut here. GET, HEAD and POST get
// the same reply.
Reply Site::answer(std::string_view method, std::string_view host, std::string_view path) const {
  if (!is_home_host(host, home_domain_)) return text_reply(502, std::string(host) + " is not served here");
  if (method != "GET" && method != "HEAD" && method != "POST") {
    Reply reply = text_reply(405, std::string(method) + " is not supported");
    reply.headers.emplace_back("Allow", "GET, HEAD, POST");
    return reply;
  }

  const std::string decoded = url::percent_decode(path);
  // Looked up before the disk, so a redirect wins over a file at the same path.
  if (const auto redirect = redirects_.find(decoded); redirect != redirects_.end()) {
    Reply reply;
    reply.status = redirect->second.status;
    reply.headers.emplace_back("Location", redirect->second.location);
    return reply;
  }

  const auto file = resolve_file(root_, decoded);
  if (!file) return text_reply(404, std::string(path));
  std::error_code error;
  const auto size = fs::file_size(*file, error);
  if (error) return text_reply(404, std::string(path));
  Reply reply;
  reply.headers.emplace_back("Content-Type", std::string(content_type_for(*file)));
  reply.headers.insert(reply.headers.end(), file_headers_.begin(), file_headers_.end());
  // Keyed by the requested path, not the file found: fields for "/docs/index.html" are not sent
  // for "/docs/".
  if (const auto extra = path_headers_.find(decoded); extra != path_headers_.end()) {
    reply.headers.insert(reply.headers.end(), extra->second.begin(), extra->second.end());
  }
  reply.hold = hold_.contains(decoded);
  // A held path gets a break-off point too, even if only _hold lists it. The division rounds down:
  // 1001 bytes give 500, and one byte gives 0.
  if (reply.hold || break_off_.contains(decoded)) reply.break_off_after = size / 2;
  reply.file = *file;
  reply.file_size = size;
  return reply;
}

}  // namespace veltrano::tools
