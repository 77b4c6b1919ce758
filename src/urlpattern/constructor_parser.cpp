/*
 * Splits a URL pattern written as one string into a pattern string for each component. The input
 * is turned into tokens, and a state machine walks over them looking for the delimiter that ends
 * the current component; the raw text up to it is then stored and the next component begins. What
 * a stretch of text is may show only at a later ':' or '@', so the walk goes back and reads the
 * same tokens again in a better informed state. The protocol is compiled during the walk, because
 * the schemes it can match decide how the rest is read.
 */
#include "urlpattern/constructor_parser.h"

#include <optional>
#include <vector>

#include "urlpattern/canonicalize.h"
#include "urlpattern/component.h"
#include "urlpattern/tokenizer.h"

namespace veltrano::urlpattern {

namespace {

// In the order of a URL: later states are later components.
enum class State {
  // move_to_a_later_component() compares states with <=, so a new state has to be put in at its
  // place in the URL.
  kInit,
  kProtocol,
  kAuthority,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash,
  kDone,
};

// Serves for a single run(), since the fields are not reset. It holds only a view of the input,
// which must outlive it.
class ConstructorStringParser {
 public:
  explicit ConstructorStringParser(std::string_view input) : input_(input) {}

  std::expected<Init, TypeError> run() {
    // The lenient policy cannot fail: faults become invalid-char tokens,
    // which later count as plain characters.
    tokens_ = *tokenize(input_, TokenizePolicy::kLenient);

    while (token_index_ < tokens_.size()) {
      // Reset for each token. change_state() and rewind() set it to 0 because they have already
      // placed token_index_, and the new state must still see the token there.
      token_increment_ = 1;

      if (tokens_[token_index_].type == TokenType::kEnd) {
        // 1. No "protocol:" anywhere: a relative pattern, starting with a
        //    pathname, a search or a hash.
        if (state_ == State::kInit) {
          // The prefix tests look at the current token, so the walk returns to the first one
          // before asking. "?q" becomes the search "q", while "foo" is a pathname as a whole.
          rewind();
          if (is_hash_prefix()) {
            change_state(State::kHash, 1);
          } else if (is_search_prefix()) {
            change_state(State::kSearch, 1);
          } else {
            change_state(State::kPathname, 0);
          }
          token_index_ += token_increment_;
          continue;
        }
        // 2. No "@" after the slashes: there are no credentials, so read
        //    the authority again as a hostname.
        if (state_ == State::kAuthority) {
          rewind_and_set_state(State::kHostname);
          token_index_ += token_increment_;
          continue;
        }
        change_state(State::kDone, 0);
        break;
      }

      // 3. Nothing inside "{...}" can end a component.
      if (is_group_open()) {
        // Counts depth rather than setting a flag, so that an inner "}" does not end the outer
        // group.
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      if (group_depth_ > 0) {
        if (is_group_close()) {
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }

      if (!step()) return std::unexpected(*error_);
      token_index_ += token_increment_;
    }

    // 4. A hostname without a port means the default port.
    if (result_.hostname && !result_.port) result_.port = "";
    return result_;
  }

 private:
  // One token in the current state.
  bool step() {
    switch (state_) {
      case State::kInit:
        // Only the presence of a ':' is learnt here. The protocol state reads the same tokens
        // again, meets the same ':' and stores the text before it.
        if (is_protocol_suffix()) rewind_and_set_state(State::kProtocol);
        break;
      case State::kProtocol:
        if (is_protocol_suffix()) {
          // The protocol is compiled at once: a special scheme implies an
          // authority (and a "/" pathname) even without "//".
          if (!compute_protocol_matches_a_special_scheme_flag()) return false;
          State next_state = State::kPathname;
          std::size_t skip = 1;
          if (next_is_authority_slashes()) {
            next_state = State::kAuthority;
            skip = 3;
          } else if (protocol_matches_a_special_scheme_) {
            next_state = State::kAuthority;
          }
          change_state(next_state, skip);
        }
        break;
      case State::kAuthority:
        // A ':' settles nothing yet: in "a:1@h" it ends a username, in "a:80/" a hostname. Only
        // "@" or the start of a later component tells which, and then the authority is read again.
        if (is_identity_terminator()) {
          rewind_and_set_state(State::kUsername);
        } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set_state(State::kHostname);
        }
        break;
      case State::kUsername:
        // Only the first ':' separates; the password state looks for nothing but "@", so further
        // colons belong to the password.
        if (is_password_prefix()) {
          change_state(State::kPassword, 1);
        } else if (is_identity_terminator()) {
          change_state(State::kHostname, 1);
        }
        break;
      case State::kPassword:
        if (is_identity_terminator()) change_state(State::kHostname, 1);
        break;
      case State::kHostname:
        // A ":" inside "[...]" belongs to an IPv6 address, not the port.
        if (is_ipv6_open()) {
          ++hostname_ipv6_bracket_depth_;
        } else if (is_ipv6_close()) {
          --hostname_ipv6_bracket_depth_;
        } else if (is_port_prefix() && hostname_ipv6_bracket_depth_ == 0) {
          change_state(State::kPort, 1);
        } else {
          move_to_a_later_component();
        }
        break;
      case State::kPort:
      case State::kPathname:
      case State::kSearch:
        move_to_a_later_component();
        break;
      // Nothing can follow a hash, so it takes everything up to the end token, further "#" and "?"
      // included.
      case State::kHash:
      case State::kDone:
        break;
    }
    return true;
  }

  // Leaves the hostname, port, pathname or search state where the token
  // starts one of the components that may still follow.
  void move_to_a_later_component() {
    // The "/" is part of the pathname and is not skipped, whereas "?" and "#" are mere separators.
    // Once in the pathname a "/" is ordinary text, and in the search only "#" still counts.
    if (state_ <= State::kPort && is_pathname_start()) {
      change_state(State::kPathname, 0);
    } else if (state_ <= State::kPathname && is_search_prefix()) {
      change_state(State::kSearch, 1);
    } else if (is_hash_prefix()) {
      change_state(State::kHash, 1);
    }
  }

  // The null result covers the states that own no text (kInit, kAuthority and kDone), so leaving
  // them stores nothing.
  std::optional<std::string>* member(State state) {
    switch (state) {
      case State::kProtocol: return &result_.protocol;
      case State::kUsername: return &result_.username;
      case State::kPassword: return &result_.password;
      case State::kHostname: return &result_.hostname;
      case State::kPort: return &result_.port;
      case State::kPathname: return &result_.pathname;
      case State::kSearch: return &result_.search;
      case State::kHash: return &result_.hash;
      default: return nullptr;
    }
  }

  static bool in(State state, std::initializer_list<State> states) {
    for (State s : states) {
      if (s == state) return true;
    }
    return false;
  }

  // Must be called with token_index_ on the token that ends the component. The text is cut before
  // token_index_ and component_start_ move, since it is found from both.
  void change_state(State new_state, std::size_t skip) {
    // 1. The component being left ends here.
    if (auto* target = member(state_)) *target = make_a_component_string();

    // 2. Components skipped over between two given ones are empty, not
    //    wildcards: "https://example.com?q" has the pathname "/".
    if (state_ != State::kInit && new_state != State::kDone) {
      const bool before_hostname =
          in(state_, {State::kProtocol, State::kAuthority, State::kUsername, State::kPassword});
      const bool before_pathname = before_hostname || in(state_, {State::kHostname, State::kPort});
      if (before_hostname &&
          in(new_state, {State::kPort, State::kPathname, State::kSearch, State::kHash}) &&
          !result_.hostname) {
        result_.hostname = "";
      }
      if (before_pathname && in(new_state, {State::kSearch, State::kHash}) && !result_.pathname) {
        result_.pathname = protocol_matches_a_special_scheme_ ? "/" : "";
      }
      if ((before_pathname || state_ == State::kPathname) && new_state == State::kHash &&
          !result_.search) {
        result_.search = "";
      }
    }

    state_ = new_state;
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }

  // Callers pass a later state than the current one, so tokens are read again only a limited
  // number of times and the walk ends.
  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }

  // Looking ahead past the end yields the last token, so the two-token test for "//" needs no
  // bounds check of its own. The list must not be empty.
  const Token& get_a_safe_token(std::size_t index) const {
    if (index < tokens_.size()) return tokens_[index];
    return tokens_.back();
  }

  // The type matters as well as the text: ":foo" is a single name token, so "data:foo" has no
  // protocol. In "data\:foo" the escaped ':' does count and ends the protocol "data".
  bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
    const Token& token = get_a_safe_token(index);
    if (token.value != value) return false;
    return token.type == TokenType::kChar || token.type == TokenType::kEscapedChar ||
           token.type == TokenType::kInvalidChar;
  }

  bool is_protocol_suffix() const { return is_non_special_pattern_char(token_index_, ":"); }

  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(token_index_ + 1, "/") &&
           is_non_special_pattern_char(token_index_ + 2, "/");
  }

  bool is_identity_terminator() const { return is_non_special_pattern_char(token_index_, "@"); }
  bool is_password_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
  bool is_port_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
  bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, "/"); }
  bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, "#"); }
  bool is_ipv6_open() const { return is_non_special_pattern_char(token_index_, "["); }
  bool is_ipv6_close() const { return is_non_special_pattern_char(token_index_, "]"); }

  bool is_search_prefix() const {
    if (is_non_special_pattern_char(token_index_, "?")) return true;
    if (tokens_[token_index_].value != "?") return false;
    // A "?" modifier token starts the search unless it follows something
    // it can modify.
    if (token_index_ == 0) return true;
    // In "/:id?" the "?" follows a name and makes it optional; in "/a?b" it follows a plain
    // character and starts the search. An escaped "?" is accepted by the first test, whatever
    // precedes it.
    const TokenType previous = get_a_safe_token(token_index_ - 1).type;
    return previous != TokenType::kName && previous != TokenType::kRegexp &&
           previous != TokenType::kClose && previous != TokenType::kAsterisk;
  }

  bool is_group_open() const { return tokens_[token_index_].type == TokenType::kOpen; }
  bool is_group_close() const { return tokens_[token_index_].type == TokenType::kClose; }

  // Cuts from the input itself, not from token values, so escapes and braces survive for the
  // component to be parsed as a pattern later. The current token is left out.
  std::string make_a_component_string() const {
    const std::size_t end_index = tokens_[token_index_].index;
    const std::size_t start_index = get_a_safe_token(component_start_).index;
    return std::string(input_.substr(start_index, end_index - start_index));
  }

  bool compute_protocol_matches_a_special_scheme_flag() {
    const std::string pattern = make_a_component_string();
    auto protocol = Component::compile(pattern, canonicalize_protocol, kDefaultOptions);
    if (!protocol) {
      // step() can only report true or false, so the error waits here for run() to return it.
      error_ = component_pattern_error("protocol", pattern, protocol.error());
      return false;
    }
    // One matching scheme is enough: "http{s}?" matches "http" and so sets the flag.
    if (protocol_component_matches_a_special_scheme(*protocol)) protocol_matches_a_special_scheme_ = true;
    return true;
  }

  std::string_view input_;
  std::vector<Token> tokens_;
  Init result_;
  std::size_t component_start_ = 0;
  std::size_t token_index_ = 0;
  std::size_t token_increment_ = 1;
  std::size_t group_depth_ = 0;
  int hostname_ipv6_bracket_depth_ = 0;
  bool protocol_matches_a_special_scheme_ = false;
  State state_ = State::kInit;
  std::optional<TypeError> error_;
};

}  // namespace

std::expected<Init, TypeError> parse_constructor_string(std::string_view input) {
  return ConstructorStringParser(input).run();
}

}  // namespace veltrano::urlpattern
