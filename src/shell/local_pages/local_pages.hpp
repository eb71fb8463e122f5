// The local-page scheme: answers the web views' requests for the embedded pages, logo and fonts
// from the asset table. Nothing here touches the disk or the network.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "base/url/web_url.hpp"
#include "config/assets/asset_table.hpp"
#include "platform/webview_hooks.hpp"

namespace lintavel {

// The prefix of every request address as the web-view layer hands it over.
inline constexpr std::string_view kLocalPagePrefix = "kesta://localhost";

struct LocalPageResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order they are sent
  std::vector<std::uint8_t> body;

  // The first header named exactly `name`, if any.
  [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
};

struct LocalAsset {
  std::vector<std::uint8_t> bytes;
  std::string mime_type;
};

// Answers one request. `address` is "kesta://localhost" + path + query + fragment; `window_origin`
// is the requesting web view's (see `window_origin_for`). Never fails as a whole: a failure is a
// 500 answer with its text.
[[nodiscard]] LocalPageResponse serve_local_page(const AssetTable& assets, std::string_view address,
                                                 std::string_view window_origin);

// The bytes and media type for the path cut from a request address, trying the path itself, then
// with ".html", then with "/index.html", then "index.html"; "asset not found: " + the path
// when none exists.
[[nodiscard]] Result<LocalAsset> resolve_local_asset(const AssetTable& assets, std::string_view path);

// The media type to serve `bytes` under, by content first and by the path's ending after that.
[[nodiscard]] std::string mime_type_for(std::span<const std::uint8_t> bytes, std::string_view path);

// The asset key of a requested path: "/" and "\" both separate, empty and "." components vanish.
[[nodiscard]] std::string local_asset_key(std::string_view path);

}  // namespace lintavel
