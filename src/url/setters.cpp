// The setters of the URL API. Each runs the parser from the state that reads
// its component; values they cannot use leave the URL as it was.
#include "url/url.h"
#include "url/parser.h"
#include "url/percent.h"

namespace veltrano::url {

using detail::Parser;
using detail::State;

// Changes components of a parsed URL in place while keeping the single text buffer and the offsets
// into it in step. Scheme, host and port values go to the parser, which edits the record, while
// credentials are percent-encoded here and stored as a pair. Path, query and fragment are cut off
// the buffer and written again at its end, and the text that stood behind them is put back. A
// whole new address is moved in only after it has parsed, so a failure changes nothing.
std::expected<void, ParseError> Url::set_href(std::string_view value) {
  auto parsed = parse(value);
  if (!parsed) return std::unexpected(parsed.error());
  *this = std::move(*parsed);
  return {};
}

void Url::set_protocol(std::string_view value) {
  std::string input(value);
  input.push_back(':');
  Parser::parse_with_override(input, *this, State::scheme_start);
}

void Url::set_username(std::string_view value) {
  if (cannot_have_credentials_or_port()) return;
  std::string username;
  utf8_percent_encode(value, EncodeSet::userinfo, username);
  // The view points into href_, which set_credentials rewrites, so the half that stays is copied
  // out first.
  const std::string password(password_view());
  set_credentials(username, password);
}

void Url::set_password(std::string_view value) {
  if (cannot_have_credentials_or_port()) return;
  std::string password;
  utf8_percent_encode(value, EncodeSet::userinfo, password);
  const std::string username(username_view());
  set_credentials(username, password);
}

void Url::set_host(std::string_view value) {
  if (opaque_path_) return;
  Parser::parse_with_override(value, *this, State::host);
}

void Url::set_hostname(std::string_view value) {
  if (opaque_path_) return;
  Parser::parse_with_override(value, *this, State::hostname);
}

void Url::set_port(std::string_view value) {
  if (cannot_have_credentials_or_port()) return;
  if (value.empty()) {
    set_port_value(std::nullopt);
    return;
  }
  Parser::parse_with_override(value, *this, State::port);
}

void Url::set_pathname(std::string_view value) {
  if (opaque_path_) return;
  // The parser writes the path at the end of the buffer, so the query and
  // fragment wait aside meanwhile.
  const std::string tail = href_.substr(query_begin_);
  const std::size_t query_length = fragment_begin_ - query_begin_;
  const bool had_query = has_query_, had_fragment = has_fragment_;
  href_.resize(path_begin_);
  query_begin_ = fragment_begin_ = path_begin_;
  has_query_ = has_fragment_ = false;
  Parser::parse_with_override(value, *this, State::path_start);
  query_begin_ = href_.size();
  fragment_begin_ = query_begin_ + query_length;
  href_.append(tail);
  has_query_ = had_query;
  has_fragment_ = had_fragment;
  // Runs last because adding or removing "/." moves the query and fragment, whose offsets must be
  // right by then.
  update_path_dot_prefix();
}

void Url::set_search(std::string_view value) {
  if (value.empty()) {
    set_query_null();
    return;
  }
  // A lone "?" becomes empty only here, after the test above, so it leaves an empty query instead
  // of none.
  if (value.front() == '?') value.remove_prefix(1);
  const std::string fragment = href_.substr(fragment_begin_);
  const bool had_fragment = has_fragment_;
  href_.resize(query_begin_);
  href_.push_back('?');
  has_query_ = true;
  has_fragment_ = false;
  fragment_begin_ = href_.size();
  Parser::parse_with_override(value, *this, State::query);
  fragment_begin_ = href_.size();
  href_.append(fragment);
  has_fragment_ = had_fragment;
}

void Url::set_hash(std::string_view value) {
  if (value.empty()) {
    set_fragment_null();
    return;
  }
  if (value.front() == '#') value.remove_prefix(1);
  // The fragment is the last component, so there is no tail to save, and fragment_begin_ already
  // marks the place of the new '#'.
  href_.resize(fragment_begin_);
  href_.push_back('#');
  has_fragment_ = true;
  Parser::parse_with_override(value, *this, State::fragment);
}

}  // namespace veltrano::url
