// The URL record kept as one serialised buffer: the edits that keep the
// buffer and the component offsets in step, and the getters.
#include <algorithm>

#include "url/url.h"
#include "url/parser.h"

namespace veltrano::url {

// Replaces [begin, end) and shifts the offsets from index `first_moved` on by the change in
// length. The caller names the index because empty components share a position, so comparing
// positions could not tell which offsets must stay and which must move.
void Url::replace_range(std::size_t begin, std::size_t end, std::string_view text, int first_moved) {
  // The offsets in the order their components appear in the buffer.
  std::size_t* const offsets[] = {&scheme_end_, &username_begin_, &username_end_, &host_begin_,
                                  &host_end_,   &path_begin_,     &query_begin_,  &fragment_begin_};
  const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(end - begin);
  href_.replace(begin, end - begin, text);
  for (int i = first_moved; i < 8; ++i) *offsets[i] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*offsets[i]) + delta);
}

void Url::set_scheme_text(std::string_view scheme) {
  replace_range(0, scheme_end_, scheme, 0);
  scheme_kind_ = detail::classify_scheme(scheme);
}

void Url::ensure_authority() {
  if (has_host_) return;
  // A "/." that kept the path from reading as an authority is not needed now.
  if (path_begin_ != host_end_) replace_range(host_end_, path_begin_, "", 5);
  replace_range(scheme_end_ + 1, scheme_end_ + 1, "//", 1);
  has_host_ = true;
}

void Url::set_credentials(std::string_view username, std::string_view password) {
  ensure_authority();
  std::string text(username);
  if (!password.empty()) {
    text.push_back(':');
    text.append(password);
  }
  if (!text.empty()) text.push_back('@');
  // The range includes the old '@', so two empty arguments remove the credentials entirely. Index
  // 3 leaves username_end_ behind, hence the assignment below: "u" and "p" write "u:p@", with
  // username_end_ one past username_begin_ and host_begin_ four past it.
  replace_range(username_begin_, host_begin_, text, 3);
  username_end_ = username_begin_ + username.size();
}

void Url::set_host_text(std::string_view serialised_host) {
  ensure_authority();
  // Index 4 keeps host_begin_ in place even when the old host was empty and both offsets were
  // equal.
  replace_range(host_begin_, host_end_, serialised_host, 4);
}

void Url::set_port_value(std::optional<std::uint16_t> port) {
  port_ = port;
  // With no host, the range replaced below may hold the "/." prefix instead of a port, so only
  // port_ changes.
  if (!has_host_) return;
  replace_range(host_end_, path_begin_, port ? ":" + std::to_string(*port) : std::string(), 5);
}

void Url::set_query_null() {
  if (!has_query_) return;
  // query_begin_ points at the '?', so that goes too, and fragment_begin_ falls back onto
  // query_begin_.
  replace_range(query_begin_, fragment_begin_, "", 7);
  has_query_ = false;
}

void Url::set_fragment_null() {
  if (!has_fragment_) return;
  href_.resize(fragment_begin_);
  has_fragment_ = false;
}

void Url::update_path_dot_prefix() {
  if (has_host_) return;
  const bool present = path_begin_ != host_end_;
  const std::string_view path = pathname_view();
  const bool needed = !opaque_path_ && path.size() >= 2 && path[0] == '/' && path[1] == '/';
  if (needed != present) replace_range(host_end_, path_begin_, needed ? "/." : "", 5);
}

// Leaves the buffer ending exactly where the next component is to be appended, with the offsets of
// everything dropped set to that end.
void Url::copy_prefix_from(const Url& base, CopyUpTo what) {
  std::size_t end = base.fragment_begin_;
  if (what == CopyUpTo::path) end = base.query_begin_;
  // Without a host, the authority ends before any "/." of the path.
  if (what == CopyUpTo::authority) end = base.has_host_ ? base.path_begin_ : base.host_end_;
  href_.assign(base.href_, 0, end);
  scheme_end_ = base.scheme_end_;
  username_begin_ = base.username_begin_;
  username_end_ = base.username_end_;
  host_begin_ = base.host_begin_;
  host_end_ = base.host_end_;
  // The clamp matters when the "/." is dropped: for base "a:/.//p" and authority, `end` is 2 while
  // the base's path_begin_ is 4.
  path_begin_ = std::min(base.path_begin_, end);
  query_begin_ = std::min(base.query_begin_, end);
  fragment_begin_ = end;
  port_ = base.port_;
  scheme_kind_ = base.scheme_kind_;
  has_host_ = base.has_host_;
  opaque_path_ = what != CopyUpTo::authority && base.opaque_path_;
  has_query_ = what == CopyUpTo::query && base.has_query_;
  has_fragment_ = false;
}

bool Url::cannot_have_credentials_or_port() const {
  return !has_host_ || host_begin_ == host_end_ || scheme_kind_ == SchemeKind::file;
}

std::string_view Url::username_view() const {
  return href_view().substr(username_begin_, username_end_ - username_begin_);
}

std::string_view Url::password_view() const {
  if (username_end_ == host_begin_ || href_[username_end_] != ':') return {};
  // The 2 stands for the ':' and the '@': in "u:p@" the offsets differ by 3, which leaves one
  // character.
  return href_view().substr(username_end_ + 1, host_begin_ - username_end_ - 2);
}

std::string_view Url::hostname_view() const { return href_view().substr(host_begin_, host_end_ - host_begin_); }

std::string_view Url::pathname_view() const { return href_view().substr(path_begin_, query_begin_ - path_begin_); }

// A bare "?" yields an empty view and no query yields nullopt; search() returns an empty string
// for both.
std::optional<std::string_view> Url::query_view() const {
  if (!has_query_) return std::nullopt;
  return href_view().substr(query_begin_ + 1, fragment_begin_ - query_begin_ - 1);
}

std::optional<std::string_view> Url::fragment_view() const {
  if (!has_fragment_) return std::nullopt;
  return href_view().substr(fragment_begin_ + 1);
}

std::string Url::host() const {
  if (!has_host_) return {};
  // Running up to path_begin_ takes in the ":port" text, if there is one.
  return std::string(href_view().substr(host_begin_, path_begin_ - host_begin_));
}

std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string(); }

std::string Url::search() const {
  const auto query = query_view();
  return query && !query->empty() ? "?" + std::string(*query) : std::string();
}

std::string Url::hash() const {
  const auto fragment = fragment_view();
  return fragment && !fragment->empty() ? "#" + std::string(*fragment) : std::string();
}

std::expected<Url, ParseError> parse(std::string_view input, const Url* base) {
  return detail::Parser::parse(input, base);
}

std::expected<Url, ParseError> parse(std::string_view input, std::string_view base) {
  auto parsed_base = detail::Parser::parse(base, nullptr);
  // A base that fails to parse ends the call with its own error, before `input` is looked at.
  if (!parsed_base) return parsed_base;
  return detail::Parser::parse(input, &*parsed_base);
}

}  // namespace veltrano::url
