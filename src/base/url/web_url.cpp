/*
 * Implements the URL record's out-of-line members: the serializer, origin and getter texts,
 * splitting of the stored path, and setters. Every component is already held in serialised form,
 * so the getters and href() only add separators such as ":", "//", "?" and "#". Only the username
 * and password setters encode their input; the verbatim setters store what they are given.
 */
#include "base/url/web_url.hpp"

namespace lintavel {

bool WebUrl::is_special() const noexcept {
  return is_special_scheme(scheme_);
}

std::vector<std::string> WebUrl::path_segments() const {
  std::vector<std::string> segments;
  if (opaque_path_) {
    segments.push_back(path_);
    return segments;
  }
  // A list path is stored serialised: every segment is preceded by "/" and holds no "/" itself.
  std::size_t start = 0;
  // Each pass takes one segment, from one "/" up to the next. For "/a/b": start 0 gives "a" (end
  // 2), then start 2 gives "b" (end 4). "/" yields one empty segment, and an empty list path
  // yields none.
  while (start < path_.size()) {
    const std::size_t next = path_.find('/', start + 1);
    const std::size_t end = next == std::string::npos ? path_.size() : next;
    segments.emplace_back(path_, start + 1, end - start - 1);
    start = end;
  }
  return segments;
}

std::string WebUrl::href() const {
  std::string out;
  // The extra 16 bytes cover "://", ":", "@" and up to five port digits. Appending past the
  // reserve still works.
  out.reserve(scheme_.size() + username_.size() + password_.size() + host_.size() + path_.size() +
              (query_ ? query_->size() + 1 : 0) + (fragment_ ? fragment_->size() + 1 : 0) + 16);
  out += scheme_;
  out += ':';
  if (has_host()) {
    out += "//";
    if (has_credentials()) {
      out += username_;
      // The ":" is written only for a non-empty password, but an empty username still gets "@"
      // when a password exists (":pw@").
      if (!password_.empty()) {
        out += ':';
        out += password_;
      }
      out += '@';
    }
    out += host_;
    if (port_) {
      out += ':';
      out += std::to_string(*port_);
    }
  } else if (!opaque_path_ && path_.size() > 1 && path_[0] == '/' && path_[1] == '/') {
    // Without "/." the empty first segment would read back as an authority.
    out += "/.";
  }
  out += path_;
  if (query_) {
    out += '?';
    out += *query_;
  }
  if (fragment_) {
    out += '#';
    out += *fragment_;
  }
  return out;
}

std::string WebUrl::origin() const {
  if (scheme_ == "blob") {
    auto inner = parse_web_url(path_);
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    return "null";
  }
  // Only these schemes have a tuple origin. "file" and every non-special scheme fall through to
  // "null".
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" || scheme_ == "ftp") {
    std::string out = scheme_ + "://" + host_;
    if (port_) out += ':' + std::to_string(*port_);
    return out;
  }
  return "null";
}

std::string WebUrl::host() const {
  if (!has_host()) return {};
  if (!port_) return host_;
  return host_ + ':' + std::to_string(*port_);
}

std::string WebUrl::port() const {
  return port_ ? std::to_string(*port_) : std::string();
}

std::string WebUrl::search() const {
  // An empty query reads the same as a null one here, whereas href() still writes "?" for it.
  if (!query_ || query_->empty()) return {};
  return '?' + *query_;
}

std::string WebUrl::hash() const {
  if (!fragment_ || fragment_->empty()) return {};
  return '#' + *fragment_;
}

void WebUrl::set_username(std::string_view value) {
  username_ = percent_encode(value, PercentEncodeSet::userinfo);
}

void WebUrl::set_password(std::string_view value) {
  password_ = percent_encode(value, PercentEncodeSet::userinfo);
}

void WebUrl::set_scheme_verbatim(std::string_view scheme) {
  scheme_ = scheme;
}

void WebUrl::set_opaque_path_verbatim(std::string_view path) {
  path_ = path;
  opaque_path_ = true;
}

void WebUrl::set_query_verbatim(std::optional<std::string_view> query) {
  if (query) {
    query_ = std::string(*query);
  } else {
    query_.reset();
  }
}

void WebUrl::set_fragment_verbatim(std::optional<std::string_view> fragment) {
  if (fragment) {
    fragment_ = std::string(*fragment);
  } else {
    fragment_.reset();
  }
}

}  // namespace lintavel
