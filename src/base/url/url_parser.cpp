/*
 * Parses URL text into a WebUrl. The input is first repaired to well-formed UTF-8 and stripped of
 * tabs and newlines, and it is also trimmed for a full parse. UrlParser then walks it byte by byte
 * through the UrlParserState machine, writing each component straight into the target URL. The
 * path is kept as one serialised string such as "/a/b", which the segment helpers edit in place.
 * With a state override, the machine starts in that state on an existing URL and returns once that
 * component is set.
 */
#include <cstddef>
#include <cstdint>

#include "base/url/url_text.hpp"
#include "base/url/web_url.hpp"

namespace lintavel {
namespace {

using url_text::is_ascii_alpha;
using url_text::is_ascii_alphanumeric;
using url_text::is_ascii_digit;
using url_text::to_ascii_lower;

// The message of every failure raised by the state machine; errors from parse_host are passed on
// unchanged instead.
constexpr std::string_view kInvalid = "Invalid URL";

[[nodiscard]] bool is_c0_control_or_space(char c) noexcept {
  // The cast keeps bytes of 0x80 and above, which are negative where char is signed, out of this
  // class.
  return static_cast<unsigned char>(c) <= 0x20;
}

// Two code points: an ASCII letter and ":" or "|" (normalized: only ":").
[[nodiscard]] bool is_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
[[nodiscard]] bool is_normalized_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}
[[nodiscard]] bool starts_with_windows_drive_letter(std::string_view s) noexcept {
  // "c:/x", "C|" and "c:#f" qualify, while "c:x" does not, because the third code point must end
  // the segment.
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

[[nodiscard]] bool is_single_dot_segment(std::string_view s) noexcept {
  // Percent-encoded dots match in either case, so "%2E" and "%2e" are both single dots and ".%2E"
  // is a double dot.
  return s == "." || url_text::equals_ignoring_ascii_case(s, "%2e");
}
[[nodiscard]] bool is_double_dot_segment(std::string_view s) noexcept {
  return s == ".." || url_text::equals_ignoring_ascii_case(s, ".%2e") ||
         url_text::equals_ignoring_ascii_case(s, "%2e.") || url_text::equals_ignoring_ascii_case(s, "%2e%2e");
}

// `input` without ASCII tab or newline anywhere and, when `trim` is set, without leading and trailing C0
// controls and spaces; copies only when something has to go.
std::string_view clean_input(std::string_view input, bool trim, std::string& storage) {
  if (trim) {
    while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
    while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  }
  bool has_tab_or_newline = false;
  for (const char c : input) has_tab_or_newline = has_tab_or_newline || c == '\t' || c == '\n' || c == '\r';
  // The result may point into storage, so storage must outlive every use of the returned view.
  if (!has_tab_or_newline) return input;
  storage.clear();
  storage.reserve(input.size());
  for (const char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') storage += c;
  }
  return storage;
}

}  // namespace

// The basic URL parser: one state machine over the input's bytes. Every state test is on ASCII code points,
// and bytes of multi-byte code points are copied or percent-encoded one by one, which gives the same
// result as working on code points.
class UrlParser {
 public:
  // special_ starts from the URL's current scheme, which matters for override runs where url
  // already has one.
  UrlParser(std::string_view input, WebUrl& url, const WebUrl* base, std::optional<UrlParserState> override)
      : input_(input),
        url_(url),
        base_(base),
        override_(override),
        special_(is_special_scheme(url.scheme())) {}

  [[nodiscard]] Status run();

 private:
  using State = UrlParserState;

  [[nodiscard]] bool at_eof() const noexcept {
    // pointer_ is signed because states step back with --pointer_ from 0, and scheme restarts at
    // -1. The loop's ++ then lands on the code point to reprocess.
    return pointer_ >= static_cast<std::ptrdiff_t>(input_.size());
  }
  [[nodiscard]] char current() const noexcept {
    // At EOF this returns '\0', so every state tests eof before comparing c with a character.
    return at_eof() ? '\0' : input_[static_cast<std::size_t>(pointer_)];
  }
  // The input after the current code point.
  [[nodiscard]] std::string_view remaining() const noexcept {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return next >= input_.size() ? std::string_view() : input_.substr(next);
  }
  // The input from the current code point on.
  [[nodiscard]] std::string_view from_pointer() const noexcept {
    return at_eof() ? std::string_view() : input_.substr(static_cast<std::size_t>(pointer_));
  }
  // Whether url's scheme is special, kept up to date by set_scheme (asked for almost every code point).
  [[nodiscard]] bool url_is_special() const noexcept { return special_; }
  void set_scheme(std::string_view scheme) {
    url_.scheme_ = scheme;
    special_ = is_special_scheme(url_.scheme_);
  }
  [[nodiscard]] static Error failure() { return make_error(std::string(kInvalid)); }

  // Path list operations on the serialised path.
  [[nodiscard]] std::string_view first_segment() const noexcept {
    // "/C:/x" gives "C:", "/abc" gives "abc", and an empty path gives an empty view.
    const std::string_view path = url_.path_;
    if (path.empty()) return {};
    const std::size_t end = path.find('/', 1);
    return path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
  }
  [[nodiscard]] bool path_has_one_segment() const noexcept {
    // True for "/a", false for "/a/b" and for the empty path.
    return !url_.path_.empty() && url_.path_.rfind('/') == 0;
  }
  void append_segment(std::string_view segment) {
    // Appending "" to an empty path yields "/", which is one empty segment.
    url_.path_ += '/';
    url_.path_ += segment;
  }
  void shorten_path() {
    // A file URL whose only segment is a normalized drive letter keeps it, so ".." cannot climb
    // above "C:". Otherwise "/a/b" becomes "/a" and "/a" becomes "".
    if (url_.scheme_ == "file" && path_has_one_segment() &&
        is_normalized_windows_drive_letter(first_segment())) {
      return;
    }
    const std::size_t last = url_.path_.rfind('/');
    if (last != std::string::npos) url_.path_.erase(last);
  }
  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.host_kind_ = base_->host_kind_;
    url_.port_ = base_->port_;
  }
  void set_host(ParsedHost host) {
    url_.host_kind_ = host.kind;
    url_.host_ = std::move(host.text);
  }

  std::string_view input_;
  WebUrl& url_;
  const WebUrl* base_;
  std::optional<UrlParserState> override_;
  bool special_;
  std::ptrdiff_t pointer_ = 0;
  // Collects the text of the current scheme, userinfo, host, port, path segment or query before it
  // is written into url_.
  std::string buffer_;
  // at_sign_seen_ and password_token_seen_ persist across '@' signs in one authority;
  // inside_brackets_ lets ':' stay part of a bracketed host.
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
};

Status UrlParser::run() {
  // Without an override every parse starts at scheme_start and may fall back to no_scheme.
  State state = override_.value_or(State::scheme_start);
  // At EOF pointer_ equals the input size, and that position is handled once like a code point. A
  // state that decrements pointer_ there is run again at EOF.
  for (;; ++pointer_) {  // each run handles the code point at pointer_
    const char c = current();
    const bool eof = at_eof();
    switch (state) {
      case State::scheme_start:
        if (!eof && is_ascii_alpha(c)) {
          buffer_ += to_ascii_lower(c);
          state = State::scheme;
        } else if (!override_) {
          state = State::no_scheme;
          --pointer_;
        } else {
          return failure();
        }
        break;

      case State::scheme:
        if (!eof && (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.')) {
          buffer_ += to_ascii_lower(c);
        } else if (!eof && c == ':') {
          if (override_) {
            // Changing between a special and a non-special scheme, adding "file" to a URL with
            // credentials or a port, or leaving "file" with an empty host all end the run
            // successfully with the scheme unchanged.
            if (url_is_special() != is_special_scheme(buffer_)) return {};
            if ((url_.has_credentials() || url_.port_) && buffer_ == "file") return {};
            if (url_.scheme_ == "file" && url_.host_kind_ == HostKind::empty) return {};
          }
          set_scheme(buffer_);
          if (override_) {
            // For example, setting "https" on a URL with port 443 drops the port, because 443 is
            // now the default.
            if (url_.port_ && url_.port_ == default_port_for_scheme(url_.scheme_)) url_.port_.reset();
            return {};
          }
          buffer_.clear();
          if (url_.scheme_ == "file") {
            state = State::file;
          } else if (url_is_special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
            state = State::special_relative_or_authority;
          } else if (url_is_special()) {
            state = State::special_authority_slashes;
          } else if (remaining().starts_with('/')) {
            state = State::path_or_authority;
            ++pointer_;
          } else {
            url_.path_.clear();
            url_.opaque_path_ = true;
            state = State::opaque_path;
          }
        } else if (!override_) {
          buffer_.clear();
          state = State::no_scheme;
          // Input such as "a b" fails as a scheme at the space and is reparsed from its first code
          // point as a relative URL.
          pointer_ = -1;  // start over from the first code point
        } else {
          return failure();
        }
        break;

      case State::no_scheme:
        // A relative reference needs a base. An opaque base, such as one with scheme "mailto",
        // only accepts a fragment-only input like "#f".
        if (base_ == nullptr || (base_->opaque_path_ && (eof || c != '#'))) return failure();
        if (base_->opaque_path_ && c == '#') {
          set_scheme(base_->scheme_);
          url_.path_ = base_->path_;
          url_.opaque_path_ = true;
          url_.query_ = base_->query_;
          url_.fragment_ = std::string();
          state = State::fragment;
        } else if (base_->scheme_ != "file") {
          state = State::relative;
          --pointer_;
        } else {
          state = State::file;
          --pointer_;
        }
        break;

      case State::special_relative_or_authority:
        if (!eof && c == '/' && remaining().starts_with('/')) {
          state = State::special_authority_ignore_slashes;
          ++pointer_;
        } else {
          state = State::relative;
          --pointer_;
        }
        break;

      case State::path_or_authority:
        if (!eof && c == '/') {
          state = State::authority;
        } else {
          state = State::path;
          --pointer_;
        }
        break;

      case State::relative:
        set_scheme(base_->scheme_);
        // The scheme comes from the base, and a backslash counts as a slash only when that scheme
        // is special.
        if (!eof && (c == '/' || (url_is_special() && c == '\\'))) {
          state = State::relative_slash;
        } else {
          copy_authority_from_base();
          url_.path_ = base_->path_;
          url_.opaque_path_ = base_->opaque_path_;
          url_.query_ = base_->query_;
          if (!eof && c == '?') {
            url_.query_ = std::string();
            state = State::query;
          } else if (!eof && c == '#') {
            url_.fragment_ = std::string();
            state = State::fragment;
          } else if (!eof) {
            url_.query_.reset();
            shorten_path();
            state = State::path;
            --pointer_;
          }
        }
        break;

      case State::relative_slash:
        if (url_is_special() && !eof && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
        } else if (!eof && c == '/') {
          state = State::authority;
        } else {
          copy_authority_from_base();
          state = State::path;
          --pointer_;
        }
        break;

      case State::special_authority_slashes:
        state = State::special_authority_ignore_slashes;
        // Consumes "//" when present; otherwise the current code point is reprocessed and any
        // later slashes are skipped in the next state.
        if (!eof && c == '/' && remaining().starts_with('/')) {
          ++pointer_;
        } else {
          --pointer_;
        }
        break;

      case State::special_authority_ignore_slashes:
        if (eof || (c != '/' && c != '\\')) {
          state = State::authority;
          --pointer_;
        }
        break;

      case State::authority:
        if (!eof && c == '@') {
          // A later '@' puts a literal "%40" before the new text, so the earlier '@' stays in the
          // userinfo. '%' is not in the userinfo set, so "a@b@h" yields username "a%40b".
          if (at_sign_seen_) buffer_.insert(0, "%40");
          at_sign_seen_ = true;
          // Only the first ':' of the whole userinfo splits username from password; later colons
          // go into the password, encoded with the userinfo set.
          for (std::size_t i = 0; i < buffer_.size(); ++i) {
            if (buffer_[i] == ':' && !password_token_seen_) {
              password_token_seen_ = true;
              continue;
            }
            percent_encode_append(password_token_seen_ ? url_.password_ : url_.username_,
                                  std::string_view(buffer_).substr(i, 1), PercentEncodeSet::userinfo);
          }
          buffer_.clear();
        } else if (eof || c == '/' || c == '?' || c == '#' || (url_is_special() && c == '\\')) {
          if (at_sign_seen_ && buffer_.empty()) return failure();
          // Steps back over the buffered text and the delimiter, so the host state rereads it. For
          // "h:8/", at '/' the buffer holds 3 bytes, pointer_ moves back 4, and the loop's ++
          // lands on 'h'.
          pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
          buffer_.clear();
          state = State::host;
        } else {
          buffer_ += c;
        }
        break;

      case State::host:
      case State::hostname:
        if (override_ && url_.scheme_ == "file") {
          --pointer_;
          state = State::file_host;
        } else if (!eof && c == ':' && !inside_brackets_) {
          if (buffer_.empty()) return failure();
          // The hostname override cannot reach the port.
          if (override_ == State::hostname) return failure();
          auto host = parse_host(buffer_, !url_is_special());
          if (!host) return std::move(host).take_error();
          set_host(std::move(host).value());
          buffer_.clear();
          state = State::port;
        } else if (eof || c == '/' || c == '?' || c == '#' || (url_is_special() && c == '\\')) {
          --pointer_;
          if (url_is_special() && buffer_.empty()) return failure();
          // An override may not empty the host of a URL that has credentials or a port.
          if (override_ && buffer_.empty() && (url_.has_credentials() || url_.port_)) return failure();
          auto host = parse_host(buffer_, !url_is_special());
          if (!host) return std::move(host).take_error();
          set_host(std::move(host).value());
          buffer_.clear();
          state = State::path_start;
          if (override_) return {};
        } else {
          if (c == '[') inside_brackets_ = true;
          if (c == ']') inside_brackets_ = false;
          buffer_ += c;
        }
        break;

      case State::port:
        if (!eof && is_ascii_digit(c)) {
          buffer_ += c;
        } else if (eof || c == '/' || c == '?' || c == '#' || (url_is_special() && c == '\\') || override_) {
          if (!buffer_.empty()) {
            std::uint32_t port = 0;
            // The bound is checked after each digit, so the value never overflows: at most
            // 65535*10+9 before the check. "99999" fails.
            for (const char digit : buffer_) {
              port = port * 10 + static_cast<std::uint32_t>(digit - '0');
              if (port > 65535) return failure();
            }
            if (default_port_for_scheme(url_.scheme_) == port) {
              url_.port_.reset();
            } else {
              url_.port_ = static_cast<std::uint16_t>(port);
            }
            buffer_.clear();
            if (override_) return {};
          }
          // Reached with an override only when no digit was read, as for input "abc".
          if (override_) return failure();
          state = State::path_start;
          --pointer_;
        } else {
          return failure();
        }
        break;

      case State::file:
        set_scheme("file");
        // A file URL always starts with an empty host; the following branches may copy the base's
        // host in its place.
        url_.host_kind_ = HostKind::empty;
        url_.host_.clear();
        if (!eof && (c == '/' || c == '\\')) {
          state = State::file_slash;
        } else if (base_ != nullptr && base_->scheme_ == "file") {
          url_.host_kind_ = base_->host_kind_;
          url_.host_ = base_->host_;
          url_.path_ = base_->path_;
          url_.opaque_path_ = base_->opaque_path_;
          url_.query_ = base_->query_;
          if (!eof && c == '?') {
            url_.query_ = std::string();
            state = State::query;
          } else if (!eof && c == '#') {
            url_.fragment_ = std::string();
            state = State::fragment;
          } else if (!eof) {
            url_.query_.reset();
            if (!starts_with_windows_drive_letter(from_pointer())) {
              shorten_path();
            } else {
              url_.path_.clear();
            }
            state = State::path;
            --pointer_;
          }
        } else {
          state = State::path;
          --pointer_;
        }
        break;

      case State::file_slash:
        if (!eof && (c == '/' || c == '\\')) {
          state = State::file_host;
        } else {
          if (base_ != nullptr && base_->scheme_ == "file") {
            url_.host_kind_ = base_->host_kind_;
            url_.host_ = base_->host_;
            if (!starts_with_windows_drive_letter(from_pointer())) {
              std::string_view base_first;
              if (!base_->opaque_path_ && !base_->path_.empty()) {
                const std::size_t end = base_->path_.find('/', 1);
                base_first = std::string_view(base_->path_)
                                 .substr(1, end == std::string::npos ? std::string_view::npos : end - 1);
              }
              if (is_normalized_windows_drive_letter(base_first)) append_segment(base_first);
            }
          }
          state = State::path;
          --pointer_;
        }
        break;

      case State::file_host:
        if (eof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer_;
          if (!override_ && is_windows_drive_letter(buffer_)) {
            // The buffer is kept: the path state takes it as the drive letter segment.
            state = State::path;
          } else if (buffer_.empty()) {
            url_.host_kind_ = HostKind::empty;
            url_.host_.clear();
            if (override_) return {};
            state = State::path_start;
          } else {
            auto host = parse_host(buffer_, !url_is_special());
            if (!host) return std::move(host).take_error();
            if (host->text == "localhost") host = ParsedHost{HostKind::empty, std::string()};
            set_host(std::move(host).value());
            if (override_) return {};
            buffer_.clear();
            state = State::path_start;
          }
        } else {
          buffer_ += c;
        }
        break;

      case State::path_start:
        // For special schemes one leading slash or backslash is consumed here, and any other code
        // point is reprocessed as the start of a segment.
        if (url_is_special()) {
          state = State::path;
          if (eof || (c != '/' && c != '\\')) --pointer_;
        } else if (!override_ && !eof && c == '?') {
          url_.query_ = std::string();
          state = State::query;
        } else if (!override_ && !eof && c == '#') {
          url_.fragment_ = std::string();
          state = State::fragment;
        } else if (!eof) {
          state = State::path;
          if (c != '/') --pointer_;
        } else if (override_ && !url_.has_host()) {
          append_segment("");
        }
        break;

      case State::path:
        // Without an override, '?' and '#' end the path; with one they stay in the segment and are
        // encoded.
        if (eof || c == '/' || (url_is_special() && c == '\\') || (!override_ && (c == '?' || c == '#'))) {
          const bool slash = !eof && (c == '/' || (url_is_special() && c == '\\'));
          // "/a/b/../c" shortens to "/a" at "..", then appends "c". A ".." or "." at EOF adds an
          // empty segment, so "/a/." ends as "/a/".
          if (is_double_dot_segment(buffer_)) {
            shorten_path();
            if (!slash) append_segment("");
          } else if (is_single_dot_segment(buffer_) && !slash) {
            append_segment("");
          } else if (!is_single_dot_segment(buffer_)) {
            // "C|" becomes "C:" only as the first segment of a file URL.
            if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_)) {
              buffer_[1] = ':';
            }
            append_segment(buffer_);
          }
          buffer_.clear();
          if (!eof && c == '?') {
            url_.query_ = std::string();
            state = State::query;
          }
          if (!eof && c == '#') {
            url_.fragment_ = std::string();
            state = State::fragment;
          }
        } else {
          // Each byte is encoded as it arrives, so dot-segment tests see text like "%2e", since
          // '%' is not in the path set.
          percent_encode_append(buffer_, std::string_view(&input_[static_cast<std::size_t>(pointer_)], 1),
                                PercentEncodeSet::path);
        }
        break;

      case State::opaque_path:
        if (!eof && c == '?') {
          url_.query_ = std::string();
          state = State::query;
        } else if (!eof && c == '#') {
          url_.fragment_ = std::string();
          state = State::fragment;
        } else if (!eof && c == ' ') {
          const std::string_view rest = remaining();
          // A space before "?" or "#" is encoded so that it survives a round trip of the serialisation.
          url_.path_ += (rest.starts_with('?') || rest.starts_with('#')) ? "%20" : " ";
        } else if (!eof) {
          percent_encode_append(url_.path_, std::string_view(&input_[static_cast<std::size_t>(pointer_)], 1),
                                PercentEncodeSet::c0_control);
        }
        break;

      case State::query:
        // The raw query is buffered and encoded in one go at '#' or EOF. Under an override a '#'
        // stays in the query and is encoded.
        if ((!override_ && !eof && c == '#') || eof) {
          if (!url_.query_) url_.query_ = std::string();
          // Special schemes also encode the apostrophe in the query.
          percent_encode_append(*url_.query_, buffer_,
                                url_is_special() ? PercentEncodeSet::special_query : PercentEncodeSet::query);
          buffer_.clear();
          if (!eof && c == '#') {
            url_.fragment_ = std::string();
            state = State::fragment;
          }
        } else {
          buffer_ += c;
        }
        break;

      case State::fragment:
        if (!eof) {
          if (!url_.fragment_) url_.fragment_ = std::string();
          percent_encode_append(*url_.fragment_,
                                std::string_view(&input_[static_cast<std::size_t>(pointer_)], 1),
                                PercentEncodeSet::fragment);
        }
        break;
    }
    // The EOF code point, once handled, ends the run.
    if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) break;
  }
  return {};
}

// Writes into an existing url without trimming its input. state_override selects which component
// is set.
Status basic_url_parse(std::string_view input, WebUrl& url, const WebUrl* base,
                       std::optional<UrlParserState> state_override) {
  std::string scalar_storage;
  std::string clean_storage;
  const std::string_view scalars = url_text::to_scalar_values(input, scalar_storage);
  const std::string_view cleaned = clean_input(scalars, false, clean_storage);
  return UrlParser(cleaned, url, base, state_override).run();
}

Result<WebUrl> parse_web_url(std::string_view input, const WebUrl* base) {
  std::string scalar_storage;
  std::string clean_storage;
  const std::string_view scalars = url_text::to_scalar_values(input, scalar_storage);
  // Trims leading and trailing controls and spaces, parses into a fresh WebUrl, and returns the
  // error unchanged on failure.
  const std::string_view cleaned = clean_input(scalars, true, clean_storage);
  WebUrl url;
  auto status = UrlParser(cleaned, url, base, std::nullopt).run();
  if (!status) return std::move(status).take_error();
  return url;
}

}  // namespace lintavel
