// Where a page call comes from, as the access check sees it: the shell's own pages or a remote page.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/url/web_url.hpp"

namespace lintavel {

// Host of the shell's own pages; their origin is "http://kesta.localhost" (or https).
inline constexpr std::string_view kLocalPageHost = "kesta.localhost";

enum class OriginClass : bool { local, remote };

// Decides from the page URL alone. `page_schemes` are extra page schemes registered with the shell
// (their pages live at "<scheme>.localhost"); this application registers none.
[[nodiscard]] OriginClass classify_call_origin(const WebUrl& page_url,
                                               std::span<const std::string> page_schemes = {});

class CallOrigin {
 public:
  [[nodiscard]] static CallOrigin local() { return CallOrigin(std::nullopt); }
  [[nodiscard]] static CallOrigin remote(WebUrl page_url) { return CallOrigin(std::move(page_url)); }
  // Classifies `page_url` and keeps a copy of it only when the page is remote.
  [[nodiscard]] static CallOrigin of(OriginClass origin_class, const WebUrl& page_url) {
    return origin_class == OriginClass::local ? local() : remote(page_url);
  }

  [[nodiscard]] bool is_local() const noexcept { return !page_url_.has_value(); }
  // The remote page's URL; null for a local call.
  [[nodiscard]] const WebUrl* remote_url() const noexcept { return page_url_ ? &*page_url_ : nullptr; }

  friend bool operator==(const CallOrigin&, const CallOrigin&) = default;

 private:
  explicit CallOrigin(std::optional<WebUrl> page_url) : page_url_(std::move(page_url)) {}

  std::optional<WebUrl> page_url_;
};

}  // namespace lintavel
