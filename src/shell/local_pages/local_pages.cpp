/*
 * Serves the bundled web pages from an asset table. serve_local_page strips the query and prefix
 * from an address, and resolve_local_asset tries a few candidate names in turn. The media type
 * comes from the leading bytes or, failing that, from the requested name's ending. Every response
 * carries the window's origin as its allowed origin, and a missing asset becomes a 500 with the
 * error text.
 */
#include "shell/local_pages/local_pages.hpp"

#include "base/url/web_url.hpp"
#include "base/utf8/utf8_lossy.hpp"
#include "shell/local_pages/content_sniff.hpp"

namespace lintavel {
namespace {

std::string_view mime_type_by_extension(std::string_view path) {
  // A name without a "." has no ending, whatever the name itself spells.
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return "text/html";
  const std::string_view extension = path.substr(dot + 1);
  struct Known {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr Known kKnown[] = {
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  };
  for (const auto& known : kKnown) {
    if (known.extension == extension) return known.type;
  }
  // Unlisted endings fall back to text/html, as does a dot in a folder name: "v1.2/page" gives the
  // ending "2/page".
  return "text/html";
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  // A view over the text's bytes, valid only while the text lives.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// Header names match exactly, case included, and the first of several headers with the same name
// wins.
std::optional<std::string_view> LocalPageResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::string local_asset_key(std::string_view path) {
  std::string key;
  std::size_t at = 0;
  // Splits on both slash kinds and drops empty and "." parts, so "a\.//b" becomes "/a/b" and an
  // empty path becomes "/".
  while (at <= path.size()) {
    const auto end = path.find_first_of("/\\", at);
    const auto component = path.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (!component.empty() && component != ".") {
      key += '/';
      key += component;
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return key.empty() ? "/" : key;
}

std::string mime_type_for(std::span<const std::uint8_t> bytes, std::string_view path) {
  // SVG is text, so it skips sniffing. A sniffed text/plain is also ignored, so text files are
  // named by their ending.
  if (!path.ends_with(".svg")) {
    const auto sniffed = sniff_media_type(bytes);
    if (sniffed && *sniffed != "text/plain") return std::string(*sniffed);
  }
  return std::string(mime_type_by_extension(path));
}

Result<LocalAsset> resolve_local_asset(const AssetTable& assets, std::string_view path) {
  if (path.ends_with('/')) path.remove_suffix(1);
  // One trailing slash is dropped before decoding. Bytes that decode to invalid UTF-8 are
  // replaced, not rejected.
  std::string requested = utf8_lossy(percent_decode(path));
  if (requested.empty()) {
    requested = "index.html";
  } else if (requested.front() == '/') {
    requested.erase(0, 1);
  }

  // The candidates are tried in order. The last one means an unmatched request gets index.html
  // before any error is returned.
  const std::string candidates[] = {requested, requested + ".html", requested + "/index.html", "index.html"};
  for (const auto& candidate : candidates) {
    const std::string key = local_asset_key(candidate);
    auto bytes = assets.lookup_asset(key);
    if (!bytes) continue;
    // Only .html keys are repaired; other assets are sent as stored.
    if (key.ends_with(".html")) {
      // Pages are served as UTF-8 text; a valid page passes unchanged.
      const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
      if (!is_valid_utf8(text)) {
        const std::string valid = utf8_lossy(text);
        bytes->assign(valid.begin(), valid.end());
      }
    }
    // The type follows the requested name, not the matched key: "about" served from "about.html"
    // has no dot and so gets text/html.
    std::string type = mime_type_for(*bytes, requested);
    return LocalAsset{std::move(*bytes), std::move(type)};
  }
  return make_error("asset not found: " + requested);
}

LocalPageResponse serve_local_page(const AssetTable& assets, std::string_view address,
                                   std::string_view window_origin) {
  // The query and fragment are cut before matching. An address without the local page prefix
  // leaves the path empty, so it resolves to index.html.
  address = address.substr(0, address.find_first_of("?#"));
  std::string_view path;
  if (address.starts_with(kLocalPagePrefix)) path = address.substr(kLocalPagePrefix.size());

  LocalPageResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(window_origin));
  auto asset = resolve_local_asset(assets, path);
  if (!asset) {
    // The body is the plain-text error, such as "asset not found: …".
    response.status = 500;
    response.headers.emplace_back("Content-Type", "text/plain");
    const auto text = as_bytes(asset.error());
    response.body.assign(text.begin(), text.end());
    return response;
  }
  response.status = 200;
  response.headers.emplace_back("Content-Type", std::move(asset->mime_type));
  response.body = std::move(asset->bytes);
  return response;
}

}  // namespace lintavel
