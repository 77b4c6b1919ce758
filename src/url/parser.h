#pragma once
// The basic URL parser's state machine. Internal to the URL module: other
// code calls url::parse and the Url setters.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace veltrano::url::detail {

enum class State : std::uint8_t {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  hostname,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

class Parser {
 public:
  // The basic URL parser without a state override.
  static std::expected<Url, ParseError> parse(std::string_view input, const Url* base);

  // Runs the state machine on an existing record from `state_override`, as
  // the setters do. Returns false where the standard returns failure; the
  // record may keep the changes made before that point, as it should.
  static bool parse_with_override(std::string_view input, Url& url, State state_override);

 private:
  Parser(std::string_view input, const Url* base, Url& url, std::optional<State> state_override)
      : in_(input), base_(base), url_(url), override_(state_override) {}

  std::expected<void, std::string_view> run(State state);

  int at(std::size_t i) const { return i < in_.size() ? static_cast<unsigned char>(in_[i]) : -1; }
  bool special() const { return url_.scheme_kind_ != SchemeKind::other; }
  bool is_slash(int c) const { return c == '/' || (c == '\\' && special()); }
  // The first position from `from` whose delimiter class is in
  // `stop_classes`, or the end of the input.
  std::size_t scan(std::size_t from, std::uint8_t stop_classes) const;
  std::uint8_t authority_end_classes() const;
  bool ends_authority(int c) const { return c == -1 || c == '?' || c == '#' || is_slash(c); }

  std::expected<void, std::string_view> write_host(std::string_view buffer, bool file_host);
  // Relative and file states: how much of the base a reference keeps
  // depends on what it starts with. Returns the next state, or nullopt when
  // the input is over.
  std::optional<State> continue_from_base(int c);
  // A path ended at `terminator` (-1 at the end of the input): the query or
  // the fragment comes next, or nullopt when the input is over.
  std::optional<State> leave_path(int terminator);
  void begin_query();
  void begin_fragment();
  void shorten_path();
  void finish_path() { url_.query_begin_ = url_.fragment_begin_ = url_.href_.size(); }

  std::string_view in_;
  const Url* base_;
  Url& url_;
  std::optional<State> override_;
  std::size_t p_ = 0;
};

// Removes ASCII tab and newline from `input`; returns a view of `input` itself
// when there are none, else of `storage`.
std::string_view without_tabs_and_newlines(std::string_view input, std::string& storage);

std::optional<std::uint16_t> default_port(SchemeKind kind);
SchemeKind classify_scheme(std::string_view scheme);

}  // namespace veltrano::url::detail
