/*
 * Runs the URL standard's state machine over an input and writes the serialised URL from left to
 * right into one buffer, href_, with offsets marking where its components lie. Parser::parse trims
 * and cleans the text, starts the machine at scheme_start and then places the offsets of
 * components that never began. parse_with_override instead starts it in a given state on an
 * existing Url, to change one component. The states share the input position p_ and mostly take a
 * whole component per round, found with scan. Because components are appended, a path or query has
 * to be finished before the next one starts.
 */
#include "url/parser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "url/errors.h"
#include "url/host.h"
#include "url/percent.h"

namespace veltrano::url::detail {

namespace {

// Inputs above this could overflow the record once percent-encoded.
constexpr std::size_t max_input_length = std::size_t{1} << 30;

// Delimiter classes, for the loops that look for the end of a component.
enum : std::uint8_t {
  // Each class is one bit, so a single table lookup and an AND test a byte against several
  // delimiters at once.
  slash_class = 1,
  backslash_class = 2,
  question_class = 4,
  hash_class = 8,
  colon_class = 16,
  bracket_class = 32,
};

constexpr std::array<std::uint8_t, 256> delimiter_classes = [] {
  std::array<std::uint8_t, 256> table{};
  table['/'] = slash_class;
  table['\\'] = backslash_class;
  table['?'] = question_class;
  table['#'] = hash_class;
  table[':'] = colon_class;
  table['['] = table[']'] = bracket_class;
  return table;
}();

// Eight bytes at a time, for the loops over long runs of ordinary bytes.
constexpr std::uint64_t ones = 0x0101010101010101ull;
// The top bit of each byte, where has_byte_below sees a borrow: 0x09 - 0x0E gives 0xFB, top bit
// set. Bytes of 0x80 and above had that bit before the subtraction, and ~word masks them out.
constexpr std::uint64_t high_bits = 0x8080808080808080ull;

// Copying with memcpy allows an address of any alignment. Byte order does not matter, since the
// test asks whether some byte matches, not which.
std::uint64_t load_word(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// True when a byte of `word` is below `limit` (at most 128).
bool has_byte_below(std::uint64_t word, unsigned char limit) { return ((word - ones * limit) & ~word & high_bits) != 0; }

// c may be -1 for the end of the input; -1 | 0x20 is still -1, so the end is no letter.
bool is_ascii_alpha(int c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
bool is_scheme_code_point(int c) { return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.'; }

// Accepts the older spelling "C|" too; the path state rewrites its '|' to ':'.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }

// The letter has to be a whole segment: "C:", "C|/x" and "C:?q" pass, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// `lower` must be lower-case already, since only `a` is folded.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto c = static_cast<unsigned char>(a[i]);
    if ((c >= 'A' && c <= 'Z' ? c | 0x20 : c) != static_cast<unsigned char>(lower[i])) return false;
  }
  return true;
}

// Percent-encoded dots count as dots, in either case: "%2E" is the same segment as ".".
bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_ascii_case(s, "%2e"); }

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_ascii_case(s, ".%2e") || equals_ignoring_ascii_case(s, "%2e.") ||
         equals_ignoring_ascii_case(s, "%2e%2e");
}

// The first segment of a serialised list path ("/C:/x" gives "C:").
std::string_view first_path_segment(std::string_view path) {
  // An empty path has no leading slash to remove, and remove_prefix(1) on it would be undefined.
  if (path.empty()) return {};
  path.remove_prefix(1);
  return path.substr(0, path.find('/'));
}

}  // namespace

// Kinds without a default give nothing, which equals no port number, so a port given with such a
// scheme is kept.
std::optional<std::uint16_t> default_port(SchemeKind kind) {
  switch (kind) {
    case SchemeKind::http:
    case SchemeKind::ws:
      return 80;
    case SchemeKind::https:
    case SchemeKind::wss:
      return 443;
    case SchemeKind::ftp:
      return 21;
    case SchemeKind::file:
    case SchemeKind::other:
      break;
  }
  return std::nullopt;
}

// The comparison is exact, so the caller lower-cases first, as the scheme state does.
SchemeKind classify_scheme(std::string_view scheme) {
  switch (scheme.size()) {
    case 2:
      if (scheme == "ws") return SchemeKind::ws;
      break;
    case 3:
      if (scheme == "wss") return SchemeKind::wss;
      if (scheme == "ftp") return SchemeKind::ftp;
      break;
    case 4:
      if (scheme == "http") return SchemeKind::http;
      if (scheme == "file") return SchemeKind::file;
      break;
    case 5:
      if (scheme == "https") return SchemeKind::https;
      break;
    default:
      break;
  }
  return SchemeKind::other;
}

std::string_view without_tabs_and_newlines(std::string_view input, std::string& storage) {
  // Tab, LF and CR are all below 14; words with no such byte are skipped whole.
  std::size_t i = 0;
  while (i + 8 <= input.size() && !has_byte_below(load_word(input.data() + i), 14)) i += 8;
  while (i < input.size() && input[i] != '\t' && input[i] != '\n' && input[i] != '\r') ++i;
  // Nothing to strip: the view still points at the caller's text. Otherwise it points into
  // `storage`, which must outlive it.
  if (i == input.size()) return input;
  storage.assign(input.substr(0, i));
  for (; i < input.size(); ++i)
    if (input[i] != '\t' && input[i] != '\n' && input[i] != '\r') storage.push_back(input[i]);
  return storage;
}

std::expected<Url, ParseError> Parser::parse(std::string_view input, const Url* base) {
  // Leading and trailing C0 controls and spaces go, then tabs and newlines
  // anywhere.
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  // Has to live until the run is over, because the parser may be reading from it.
  std::string cleaned;
  input = without_tabs_and_newlines(input, cleaned);
  // Checked after the cleaning, so stripped characters do not count towards the limit.
  if (input.size() > max_input_length) return std::unexpected(ParseError{std::string(errors::too_long)});

  Url url;
  // An estimate that saves regrowth; percent-encoding can still make the buffer longer than this.
  url.href_.reserve(input.size() + (base != nullptr ? base->href_.size() : 0) + 8);
  Parser parser(input, base, url, std::nullopt);
  if (auto ran = parser.run(State::scheme_start); !ran) return std::unexpected(ParseError{std::string(ran.error())});
  // Components that never began end where the text ends.
  if (!url.has_query_ && !url.has_fragment_) url.query_begin_ = url.href_.size();
  // When there is a fragment, begin_fragment has already placed this offset, and the query's as
  // well if there was no query.
  if (!url.has_fragment_) url.fragment_begin_ = url.href_.size();
  url.update_path_dot_prefix();
  return url;
}

// Unlike parse, this does not trim spaces at the ends, and there is no base. True means that the
// run met no error, not that the URL changed: the scheme state declines some new schemes without
// an error.
bool Parser::parse_with_override(std::string_view input, Url& url, State state_override) {
  std::string cleaned;
  input = without_tabs_and_newlines(input, cleaned);
  if (input.size() > max_input_length) return false;
  Parser parser(input, nullptr, url, state_override);
  return parser.run(state_override).has_value();
}

// The index of the first byte from `from` on that is in one of `stop_classes`, or the input's
// length when there is none.
std::size_t Parser::scan(std::size_t from, std::uint8_t stop_classes) const {
  // Locals, so that the compiler need not reload them after every byte read.
  const char* const data = in_.data();
  const std::size_t n = in_.size();
  while (from < n && (delimiter_classes[static_cast<unsigned char>(data[from])] & stop_classes) == 0) ++from;
  return from;
}

// A backslash ends the authority in special URLs alone; elsewhere it is left for the host parser
// to judge.
std::uint8_t Parser::authority_end_classes() const {
  return slash_class | question_class | hash_class | (special() ? backslash_class : 0);
}

// The path is finished before the '?' goes in, so that the mark does not become part of it. The
// fragment offset then stands right after the '?' until the query state has added its text.
void Parser::begin_query() {
  finish_path();
  url_.href_.push_back('?');
  url_.has_query_ = true;
  url_.fragment_begin_ = url_.href_.size();
}

// The offset is taken before the '#' is added, so the '#' itself lies at fragment_begin_. Without
// a query, that offset gets the same place.
void Parser::begin_fragment() {
  if (!url_.has_query_) url_.query_begin_ = url_.href_.size();
  url_.fragment_begin_ = url_.href_.size();
  url_.href_.push_back('#');
  url_.has_fragment_ = true;
}

// Removes the last path segment. The path is the tail of the buffer here.
void Parser::shorten_path() {
  std::string& href = url_.href_;
  const std::string_view path = std::string_view(href).substr(url_.path_begin_);
  // A file path that is just a drive stays: ".." on "/C:" leaves "/C:".
  if (url_.scheme_kind_ == SchemeKind::file && path.size() == 3 &&
      is_normalized_windows_drive_letter(path.substr(1)))
    return;
  if (path.empty()) return;
  // "/a/b" becomes "/a", and "/a" becomes empty. A path that is not empty starts with '/', so
  // rfind finds one.
  href.resize(url_.path_begin_ + path.rfind('/'));
}

// Closes the path and opens what `terminator` announces. At the end of the input there is no next
// state, and the caller's run is over.
std::optional<State> Parser::leave_path(int terminator) {
  if (terminator == '?') {
    begin_query();
    return State::query;
  }
  finish_path();
  if (terminator == '#') {
    begin_fragment();
    return State::fragment;
  }
  return std::nullopt;
}

std::optional<State> Parser::continue_from_base(int c) {
  if (c == '?') {
    url_.copy_prefix_from(*base_, Url::CopyUpTo::path);
    begin_query();
    ++p_;
    return State::query;
  }
  if (c == '#') {
    url_.copy_prefix_from(*base_, Url::CopyUpTo::query);
    begin_fragment();
    ++p_;
    return State::fragment;
  }
  if (c == -1) {
    url_.copy_prefix_from(*base_, Url::CopyUpTo::query);
    return std::nullopt;
  }
  url_.copy_prefix_from(*base_, Url::CopyUpTo::path);
  return State::path;
}

std::expected<void, std::string_view> Parser::write_host(std::string_view buffer, bool file_host) {
  if (!override_) {
    // While parsing, the host is the last thing written so far: it is built
    // in place.
    url_.ensure_authority();
    std::string& href = url_.href_;
    const std::size_t start = url_.host_begin_;
    // Building in place works just for an empty host at the very end of the buffer; a host with
    // text in or after it goes through set_host_text below.
    if (start == href.size() && url_.host_end_ == start) {
      if (auto parsed = parse_host(buffer, !special(), href); !parsed) return parsed;
      if (file_host && std::string_view(href).substr(start) == "localhost") href.resize(start);
      // Nothing has been written behind the host yet, so the later components all start at its
      // end.
      url_.host_end_ = url_.path_begin_ = url_.query_begin_ = url_.fragment_begin_ = href.size();
      return {};
    }
  }
  // Reused across parses on this thread so that long hosts do not allocate.
  thread_local std::string host;
  // parse_host appends, and the string still holds the host of an earlier call.
  host.clear();
  // Parsing into a separate string means that a host refused in a setter leaves the URL's own host
  // untouched.
  if (auto parsed = parse_host(buffer, !special(), host); !parsed) return parsed;
  if (file_host && host == "localhost") host.clear();
  url_.set_host_text(host);
  return {};
}

std::expected<void, std::string_view> Parser::run(State state) {
  const std::size_t n = in_.size();
  // An alias, not a copy: continue_from_base advances p_ and the loop has to see it.
  std::size_t& p = p_;
  for (;;) {
    // Read once per round, so after a change of p it is out of date until the next round. -1
    // stands for the end of the input.
    const int c = at(p);
    switch (state) {
      case State::scheme_start:
        // p stays on the letter, since the scheme state reads the name from its first character.
        if (is_ascii_alpha(c)) {
          state = State::scheme;
        } else if (!override_) {
          state = State::no_scheme;
        } else {
          return std::unexpected(errors::relative_without_base);
        }
        break;

      case State::scheme: {
        std::size_t q = p;
        while (q < n && is_scheme_code_point(static_cast<unsigned char>(in_[q]))) ++q;
        if (at(q) != ':') {
          // Not a scheme after all: read the whole input as relative.
          if (override_) return std::unexpected(errors::relative_without_base);
          state = State::no_scheme;
          p = 0;
          break;
        }
        std::string_view scheme = in_.substr(p, q - p);
        std::string lowered;
        // A scheme without capitals is used straight from the input; `lowered` is declared outside
        // the branch because `scheme` may point into it.
        if (std::any_of(scheme.begin(), scheme.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; })) {
          lowered = scheme;
          for (char& ch : lowered)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch | 0x20);
          scheme = lowered;
        }
        const SchemeKind kind = classify_scheme(scheme);
        if (override_) {
          // The protocol setter cannot cross between special and not, nor
          // make a file URL of one with credentials or a port.
          if ((url_.scheme_kind_ != SchemeKind::other) != (kind != SchemeKind::other)) return {};
          if (kind == SchemeKind::file && (!url_.username_view().empty() || !url_.password_view().empty() || url_.port_))
            return {};
          // A file URL with an empty host keeps its scheme, as the other special schemes need a
          // host.
          if (url_.scheme_kind_ == SchemeKind::file && url_.has_host_ && url_.host_begin_ == url_.host_end_) return {};
        }
        url_.set_scheme_text(scheme);
        if (override_) {
          if (url_.port_ && url_.port_ == default_port(kind)) url_.set_port_value(std::nullopt);
          return {};
        }
        p = q + 1;
        // With an http base, "http:x" is relative; without one, its x is the host. "foo:/x" has a
        // path made of segments, and "foo:x" an opaque one, which ".." cannot shorten.
        if (kind == SchemeKind::file) {
          state = State::file;
        } else if (kind != SchemeKind::other && base_ != nullptr && base_->scheme_kind_ == kind) {
          state = State::special_relative_or_authority;
        } else if (kind != SchemeKind::other) {
          state = State::special_authority_slashes;
        } else if (at(p) == '/') {
          state = State::path_or_authority;
          ++p;
        } else {
          url_.opaque_path_ = true;
          state = State::opaque_path;
        }
        break;
      }

      case State::no_scheme:
        if (base_ == nullptr) return std::unexpected(errors::relative_without_base);
        // An opaque path has no segments to resolve against, so such a base accepts just a new
        // fragment.
        if (base_->opaque_path_ && c != '#') return std::unexpected(errors::relative_with_opaque_base);
        if (base_->opaque_path_) {
          url_.copy_prefix_from(*base_, Url::CopyUpTo::query);
          begin_fragment();
          ++p;
          state = State::fragment;
        } else if (base_->scheme_kind_ != SchemeKind::file) {
          state = State::relative;
        } else {
          // The file state also handles relative references, since drive letters need rules of
          // their own there.
          state = State::file;
        }
        break;

      case State::special_relative_or_authority:
        if (c == '/' && at(p + 1) == '/') {
          state = State::special_authority_ignore_slashes;
          p += 2;
        } else {
          state = State::relative;
        }
        break;

      case State::path_or_authority:
        // The scheme state took the first slash, so a second one starts an authority. Otherwise p
        // is on the first segment, and the path state writes the leading '/' itself.
        if (c == '/') {
          state = State::authority;
          ++p;
        } else {
          state = State::path;
        }
        break;

      case State::relative:
        // The base's scheme is taken first so that '\' counts as it should.
        if (url_.scheme() != base_->scheme()) url_.set_scheme_text(base_->scheme());
        if (is_slash(c)) {
          state = State::relative_slash;
          ++p;
        } else {
          const auto next = continue_from_base(c);
          if (!next) return {};
          // "c" against "/a/b" gives "/a/c": the base's last segment makes room for the new one.
          if (*next == State::path) shorten_path();
          state = *next;
        }
        break;

      case State::relative_slash:
        if (special() && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
          ++p;
        } else if (c == '/') {
          state = State::authority;
          ++p;
        } else {
          // One slash, as in "/x", replaces the whole path but keeps the base's authority.
          url_.copy_prefix_from(*base_, Url::CopyUpTo::authority);
          state = State::path;
        }
        break;

      case State::special_authority_slashes:
        if (c == '/' && at(p + 1) == '/') p += 2;
        state = State::special_authority_ignore_slashes;
        break;

      case State::special_authority_ignore_slashes:
        while (at(p) == '/' || at(p) == '\\') ++p;
        state = State::authority;
        break;

      case State::authority: {
        // The userinfo runs up to the last '@' before the end of the
        // authority; every earlier '@' belongs to it.
        const std::size_t end = scan(p, authority_end_classes());
        // "a@b@h" has the user name "a@b", stored as "a%40b", and the host "h".
        const std::size_t at_sign = in_.substr(p, end - p).rfind('@');
        if (at_sign != std::string_view::npos) {
          const std::size_t last_at = p + at_sign;
          // Credentials without a host behind them fail, for non-special URLs too.
          if (last_at + 1 == end) return std::unexpected(errors::empty_host);
          const std::string_view userinfo = in_.substr(p, last_at - p);
          // The first colon splits the two, so "u:p:q" has the password "p:q". Without a colon,
          // substr(0, npos) takes everything as the user name.
          const std::size_t colon = userinfo.find(':');
          std::string username, password;
          utf8_percent_encode(userinfo.substr(0, colon), EncodeSet::userinfo, username);
          if (colon != std::string_view::npos)
            utf8_percent_encode(userinfo.substr(colon + 1), EncodeSet::userinfo, password);
          if (!username.empty() || !password.empty()) url_.set_credentials(username, password);
          p = last_at + 1;
        }
        state = State::host;
        break;
      }

      case State::host:
      case State::hostname: {
        if (override_ && url_.scheme_kind_ == SchemeKind::file) {
          state = State::file_host;
          break;
        }
        // The host ends at a ':' outside brackets or at the end of the authority.
        const std::uint8_t stop = authority_end_classes() | colon_class | bracket_class;
        bool inside_brackets = false;
        // In "[::1]:80" the colons between the brackets are passed over and the one after ']' ends
        // the host. A slash, '?' or '#' ends it even inside brackets.
        std::size_t q = scan(p, stop);
        for (; q < n; q = scan(q + 1, stop)) {
          if (in_[q] == '[')
            inside_brackets = true;
          else if (in_[q] == ']')
            inside_brackets = false;
          else if (in_[q] != ':' || !inside_brackets)
            break;
        }
        const std::string_view buffer = in_.substr(p, q - p);
        if (at(q) == ':') {
          if (buffer.empty()) return std::unexpected(errors::empty_host);
          // The hostname setter refuses text with a port, while the host setter goes on to read
          // it.
          if (override_ == State::hostname) return std::unexpected(errors::invalid_port);
          if (auto written = write_host(buffer, false); !written) return written;
          p = q + 1;
          state = State::port;
          break;
        }
        if (special() && buffer.empty()) return std::unexpected(errors::empty_host);
        // A setter may empty the host of a non-special URL, but not while there are credentials or
        // a port that need one.
        if (override_ && buffer.empty() &&
            (!url_.username_view().empty() || !url_.password_view().empty() || url_.port_))
          return std::unexpected(errors::empty_host);
        if (auto written = write_host(buffer, false); !written) return written;
        p = q;
        state = State::path_start;
        if (override_) return {};
        break;
      }

      case State::port: {
        std::size_t q = p;
        // The value stops at 65536, one above the largest port, so a long run of digits cannot
        // overflow. Leading zeros do no harm: "0080" is 80.
        std::uint32_t value = 0;
        for (; q < n && is_ascii_digit(static_cast<unsigned char>(in_[q])); ++q)
          value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(in_[q] - '0'), 0x10000);
        // A setter takes the digits at the front and ignores the rest, so "80abc" sets 80; in a
        // full URL the same text fails.
        if (!ends_authority(at(q)) && !override_) return std::unexpected(errors::invalid_port);
        if (q > p) {
          if (value > std::numeric_limits<std::uint16_t>::max()) return std::unexpected(errors::invalid_port);
          const auto port = static_cast<std::uint16_t>(value);
          url_.set_port_value(port == default_port(url_.scheme_kind_) ? std::nullopt : std::optional(port));
          if (override_) return {};
        }
        // The host setter can arrive here with "h:"; the run then fails, but the new host is
        // already in place.
        if (override_) return std::unexpected(errors::invalid_port);
        p = q;
        state = State::path_start;
        break;
      }

      case State::file:
        if (url_.scheme_kind_ != SchemeKind::file) url_.set_scheme_text("file");
        // A file URL has a host even when the text names none, and it starts out empty.
        url_.set_host_text("");
        if (c == '/' || c == '\\') {
          state = State::file_slash;
          ++p;
        } else if (base_ != nullptr && base_->scheme_kind_ == SchemeKind::file) {
          const auto next = continue_from_base(c);
          if (!next) return {};
          if (*next == State::path) {
            // A drive letter starts a new path rather than going under the base's.
            if (!starts_with_windows_drive_letter(in_.substr(p)))
              shorten_path();
            else
              url_.href_.resize(url_.path_begin_);
          }
          state = *next;
        } else {
          state = State::path;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state = State::file_host;
          ++p;
          break;
        }
        if (base_ != nullptr && base_->scheme_kind_ == SchemeKind::file) {
          url_.set_host_text(base_->hostname_view());
          const std::string_view base_drive = first_path_segment(base_->pathname_view());
          if (!starts_with_windows_drive_letter(in_.substr(p)) && is_normalized_windows_drive_letter(base_drive)) {
            url_.href_.push_back('/');
            url_.href_.append(base_drive);
          }
        }
        state = State::path;
        break;

      case State::file_host: {
        // A colon is no delimiter here, since file URLs have no port: "h:1" goes to the host
        // parser whole and fails there.
        const std::size_t q = scan(p, slash_class | backslash_class | question_class | hash_class);
        const std::string_view buffer = in_.substr(p, q - p);
        if (!override_ && is_windows_drive_letter(buffer)) {
          // "file://C:/x": the drive letter is the path's, not a host.
          state = State::path;
          break;
        }
        if (buffer.empty())
          url_.set_host_text("");
        else if (auto written = write_host(buffer, true); !written)
          return written;
        if (override_) return {};
        p = q;
        state = State::path_start;
        break;
      }

      case State::path_start:
        if (special()) {
          state = State::path;
          if (c == '/' || c == '\\') ++p;
        } else if (!override_ && c == '?') {
          begin_query();
          ++p;
          state = State::query;
        } else if (!override_ && c == '#') {
          begin_fragment();
          ++p;
          state = State::fragment;
        } else if (c != -1) {
          state = State::path;
          if (c == '/') ++p;
        } else {
          // Without a host the path may not become empty, so "foo:/x" keeps a "/" when a setter
          // clears its path.
          if (override_ && !url_.has_host_) url_.href_.push_back('/');
          finish_path();
          return {};
        }
        break;

      case State::path: {
        // One segment per round; the path is the tail of the buffer.
        std::string& href = url_.href_;
        const std::uint8_t stop = slash_class | (special() ? backslash_class : 0) |
                                  (override_ ? 0 : question_class | hash_class);
        const std::size_t q = scan(p, stop);
        const std::size_t segment_start = href.size();
        // The slash goes in before its segment, so cutting back to segment_start removes both.
        href.push_back('/');
        utf8_percent_encode(in_.substr(p, q - p), EncodeSet::path, href);
        const std::string_view segment = std::string_view(href).substr(segment_start + 1);
        const int terminator = at(q);
        const bool slash = is_slash(terminator);
        if (is_double_dot_segment(segment)) {
          // "/a/b/../c": the ".." goes first, then "/b", and the next round adds "/c".
          href.resize(segment_start);
          shorten_path();
          // A dot segment at the end leaves a trailing slash: "/a/b/.." gives "/a/".
          if (!slash) href.push_back('/');
        } else if (is_single_dot_segment(segment)) {
          href.resize(segment_start);
          if (!slash) href.push_back('/');
        } else if (url_.scheme_kind_ == SchemeKind::file && segment_start == url_.path_begin_ &&
                   is_windows_drive_letter(segment)) {
          // As the first segment, "C|" becomes "C:"; the character sits behind the slash and the
          // letter.
          href[segment_start + 2] = ':';
        }
        p = q + 1;
        // The state stays the same, so another segment follows, even an empty one: "a/" gives
        // "/a/".
        if (slash) break;
        if (auto next = leave_path(terminator)) {
          state = *next;
          break;
        }
        return {};
      }

      case State::opaque_path: {
        const std::size_t q = scan(p, question_class | hash_class);
        utf8_percent_encode(in_.substr(p, q - p), EncodeSet::c0_control, url_.href_);
        // A space right before the query or fragment is kept visible, so the
        // path cannot lose it when they are removed.
        if (q < n && q > p && in_[q - 1] == ' ') {
          // The space was copied as it stood and is the last byte of the buffer, so it can be
          // swapped for its encoded form.
          url_.href_.pop_back();
          url_.href_.append("%20");
        }
        p = q + 1;
        if (auto next = leave_path(at(q))) {
          state = *next;
          break;
        }
        return {};
      }

      case State::query: {
        // For a setter, '#' is part of the query and not its end. find gives npos when there is
        // none, which min turns into n.
        const std::size_t q = override_ ? n : std::min(in_.find('#', p), n);
        utf8_percent_encode(in_.substr(p, q - p), special() ? EncodeSet::special_query : EncodeSet::query, url_.href_);
        // Moves the offset on from where begin_query left it, past the text just added.
        url_.fragment_begin_ = url_.href_.size();
        if (q == n) return {};
        begin_fragment();
        p = q + 1;
        state = State::fragment;
        break;
      }

      case State::fragment:
        // substr throws when its start lies past the end, hence the min.
        utf8_percent_encode(in_.substr(std::min(p, n)), EncodeSet::fragment, url_.href_);
        return {};
    }
  }
}

}  // namespace veltrano::url::detail
