// The constructor-string parser: a state machine over the lenient token list.
#include "base/urlpattern/canonicalize.hpp"
#include "base/urlpattern/component.hpp"
#include "base/urlpattern/pattern_tokenizer.hpp"
#include "base/urlpattern/url_pattern.hpp"
#include "base/utf8/utf8.hpp"

namespace lintavel {

namespace {

using urlpattern::Token;
using urlpattern::TokenType;

enum class State : std::uint8_t {
  init,
  protocol,
  authority,
  username,
  password,
  hostname,
  port,
  pathname,
  search,
  hash,
  done,
};

// Reads the token list in one pass: `component_start_` marks the first token of the current
// component, and each change of state cuts the text from there up to the current token into the
// slot of the state being left.
class ConstructorStringParser {
 public:
  ConstructorStringParser(std::u32string input, std::vector<Token> tokens)
      : input_(std::move(input)), tokens_(std::move(tokens)) {}

  // Each turn resets `token_increment_` to 1; `change_state` and `rewind` set it to 0, so the
  // token they positioned on is read next instead of being skipped.
  Result<UrlPatternInit> run() {
    while (token_index_ < tokens_.size()) {
      token_increment_ = 1;
      if (tokens_[token_index_].type == TokenType::end) {
        // Reaching the end still in `init` means no protocol ":" was seen, so the string is
        // relative. For "/a?b", it rewinds to "/", which is neither "#" nor "?", so it enters
        // pathname with skip 0; the pathname state later sees "?" and moves to search.
        if (state_ == State::init) {
          rewind();
          if (is_hash_prefix()) {
            change_state(State::hash, 1);
          } else if (is_search_prefix()) {
            change_state(State::search, 1);
          } else {
            change_state(State::pathname, 0);
          }
          token_index_ += token_increment_;
          continue;
        }
        if (state_ == State::authority) {
          rewind_and_set_state(State::hostname);
          token_index_ += token_increment_;
          continue;
        }
        // Entering `done` stores the component still open.
        change_state(State::done, 0);
        break;
      }
      // Tokens inside "{...}" are skipped, so a ":" or "/" in a group never changes state. The
      // closing token lowers the depth and still reaches `step`.
      if (is_group_open()) {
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
      if (Status status = step(); !status) {
        return std::move(status).take_error();
      }
      token_index_ += token_increment_;
    }
    // A hostname without a port gets an empty port.
    if (result_.hostname && !result_.port) {
      result_.port = "";
    }
    return std::move(result_);
  }

 private:
  Status step() {
    switch (state_) {
      case State::init:
        // A ":" outside groups shows the text so far was a protocol. The parser rewinds and
        // rescans it in the protocol state, which stores it when it meets the same ":" again.
        if (is_protocol_suffix()) {
          rewind_and_set_state(State::protocol);
        }
        break;
      case State::protocol:
        if (is_protocol_suffix()) {
          // Compiles the protocol text as a pattern to learn whether it can match a special
          // scheme; a compile error ends the parse.
          if (Status status = compute_protocol_matches_special_scheme_flag(); !status) {
            return status;
          }
          State next_state = State::pathname;
          std::size_t skip = 1;
          // "://" skips three tokens: the ":" and both slashes. A special scheme without slashes
          // still goes to authority, skipping only the ":".
          if (next_is_authority_slashes()) {
            next_state = State::authority;
            skip = 3;
          } else if (protocol_matches_special_scheme_) {
            next_state = State::authority;
          }
          change_state(next_state, skip);
        }
        break;
      case State::authority:
        // An "@" means credentials come first, so the parser rewinds to read a username. A "/",
        // "?" or "#" ends the authority with no credentials.
        if (is_identity_terminator()) {
          rewind_and_set_state(State::username);
        } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set_state(State::hostname);
        }
        break;
      case State::username:
        if (is_password_prefix()) {
          change_state(State::password, 1);
        } else if (is_identity_terminator()) {
          change_state(State::hostname, 1);
        }
        break;
      case State::password:
        if (is_identity_terminator()) {
          change_state(State::hostname, 1);
        }
        break;
      case State::hostname:
        // The depth of IPv6 brackets keeps a ":" inside "[...]" from being read as a port prefix.
        if (is_ipv6_open()) {
          ++hostname_ipv6_bracket_depth_;
        } else if (is_ipv6_close()) {
          --hostname_ipv6_bracket_depth_;
        } else if (is_port_prefix() && hostname_ipv6_bracket_depth_ == 0) {
          change_state(State::port, 1);
        } else {
          leave_host_or_port();
        }
        break;
      case State::port:
        leave_host_or_port();
        break;
      case State::pathname:
        leave_pathname();
        break;
      case State::search:
        if (is_hash_prefix()) {
          change_state(State::hash, 1);
        }
        break;
      case State::hash:
      case State::done:
        break;
    }
    return ok_status();
  }

  // After a host or a port, a path, a query or a fragment may begin.
  void leave_host_or_port() {
    if (is_pathname_start()) {
      change_state(State::pathname, 0);
    } else {
      leave_pathname();
    }
  }

  // After a path, a query or a fragment may begin.
  void leave_pathname() {
    if (is_search_prefix()) {
      change_state(State::search, 1);
    } else if (is_hash_prefix()) {
      change_state(State::hash, 1);
    }
  }

  // States without a component (init, authority, done) give null, so leaving them stores nothing.
  std::optional<std::string>* component_slot(State state) {
    switch (state) {
      case State::protocol:
        return &result_.protocol;
      case State::username:
        return &result_.username;
      case State::password:
        return &result_.password;
      case State::hostname:
        return &result_.hostname;
      case State::port:
        return &result_.port;
      case State::pathname:
        return &result_.pathname;
      case State::search:
        return &result_.search;
      case State::hash:
        return &result_.hash;
      default:
        return nullptr;
    }
  }

  static bool one_of(State state, std::initializer_list<State> states) {
    for (const State s : states) {
      if (s == state) {
        return true;
      }
    }
    return false;
  }

  // Besides storing the component, this sets empty defaults for components the jump passed over.
  // For example, going from hostname to search with no pathname gives pathname "/" under a special
  // scheme, or "" otherwise.
  void change_state(State new_state, std::size_t skip) {
    if (std::optional<std::string>* slot = component_slot(state_)) {
      *slot = make_component_string();
    }
    // Jumps out of `init` (a relative string) and into `done` set no defaults.
    if (state_ != State::init && new_state != State::done) {
      if (one_of(state_, {State::protocol, State::authority, State::username, State::password}) &&
          one_of(new_state, {State::port, State::pathname, State::search, State::hash}) &&
          !result_.hostname) {
        result_.hostname = "";
      }
      if (one_of(state_, {State::protocol, State::authority, State::username, State::password,
                          State::hostname, State::port}) &&
          one_of(new_state, {State::search, State::hash}) && !result_.pathname) {
        result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
      }
      if (one_of(state_, {State::protocol, State::authority, State::username, State::password,
                          State::hostname, State::port, State::pathname}) &&
          new_state == State::hash && !result_.search) {
        result_.search = "";
      }
    }
    state_ = new_state;
    // `token_index_` moves past the `skip` separator tokens, the new component starts there, and
    // an increment of 0 makes that token the next one read.
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }

  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }

  // An index past the end reads the last token, so a lookahead such as `next_is_authority_slashes`
  // never leaves the vector.
  const Token& safe_token(std::size_t index) const {
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }

  // Only plain, escaped or invalid characters count. A pattern token such as a name or a regexp
  // never acts as a separator, even when its value matches.
  bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
    const Token& token = safe_token(index);
    if (token.value != value) {
      return false;
    }
    return token.type == TokenType::character || token.type == TokenType::escaped_char ||
           token.type == TokenType::invalid_char;
  }

  bool is_protocol_suffix() const { return is_non_special_pattern_char(token_index_, ":"); }
  bool is_password_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
  bool is_port_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
  bool is_identity_terminator() const { return is_non_special_pattern_char(token_index_, "@"); }
  bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, "/"); }
  bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, "#"); }
  bool is_ipv6_open() const { return is_non_special_pattern_char(token_index_, "["); }
  bool is_ipv6_close() const { return is_non_special_pattern_char(token_index_, "]"); }
  bool is_group_open() const { return tokens_[token_index_].type == TokenType::open; }
  bool is_group_close() const { return tokens_[token_index_].type == TokenType::close; }

  bool is_search_prefix() const {
    if (is_non_special_pattern_char(token_index_, "?")) {
      return true;
    }
    // A "?" of another token type is still a search prefix unless it follows a name, regexp, group
    // close or "*", where it is a modifier. At index 0 it is always a prefix.
    if (tokens_[token_index_].value != "?") {
      return false;
    }
    if (token_index_ == 0) {
      return true;
    }
    // A "?" modifier after a name, group or wildcard is not a search prefix.
    const TokenType previous = safe_token(token_index_ - 1).type;
    return previous != TokenType::name && previous != TokenType::regexp && previous != TokenType::close &&
           previous != TokenType::asterisk;
  }

  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(token_index_ + 1, "/") &&
           is_non_special_pattern_char(token_index_ + 2, "/");
  }

  // The text runs from the start token's code-point index up to, but not including, the current
  // token.
  std::string make_component_string() const {
    const Token& token = tokens_[token_index_];
    const std::size_t start = safe_token(component_start_).index;
    return encode_utf8(std::u32string_view(input_).substr(start, token.index - start));
  }

  Status compute_protocol_matches_special_scheme_flag() {
    Result<urlpattern::CompiledComponent> protocol = urlpattern::compile_component(
        make_component_string(),
        [](std::string_view value) { return urlpattern::canonicalize_protocol(value); },
        urlpattern::default_pattern_options());
    if (!protocol) {
      return std::move(protocol).take_error();
    }
    protocol_matches_special_scheme_ =
        urlpattern::protocol_component_matches_special_scheme(protocol.value());
    return ok_status();
  }

  std::u32string input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  // The token where the component now being read begins.
  std::size_t component_start_ = 0;
  std::size_t token_index_ = 0;
  std::size_t token_increment_ = 1;
  // How many "{" groups are open; inside them no token changes state.
  std::size_t group_depth_ = 0;
  int hostname_ipv6_bracket_depth_ = 0;
  bool protocol_matches_special_scheme_ = false;
  State state_ = State::init;
};

}  // namespace

// The input is decoded to code points because token indexes count code points.
// `make_component_string` slices by those indexes and encodes each slice back to UTF-8.
Result<UrlPatternInit> parse_url_pattern_constructor_string(std::string_view input) {
  std::u32string code_points = decode_utf8(input);
  Result<std::vector<Token>> tokens =
      urlpattern::tokenize_pattern(code_points, urlpattern::TokenizePolicy::lenient);
  if (!tokens) {
    return std::move(tokens).take_error();
  }
  return ConstructorStringParser(std::move(code_points), std::move(tokens).value()).run();
}

}  // namespace lintavel
