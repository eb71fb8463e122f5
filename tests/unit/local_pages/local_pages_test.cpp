#include "shell/local_pages/local_pages.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "../support/source_files.hpp"
#include "config/context/built_in_context.hpp"
#include "shell/local_pages/content_sniff.hpp"

namespace lintavel {
namespace {

using Bytes = std::vector<std::uint8_t>;

using test_support::read_source;

// Each test gets the embedded table and the raw source files. Served bodies must therefore match
// the files on disk byte for byte, which also means compressed entries are served decompressed.
class LocalPagesTest : public ::testing::Test {
 protected:
  const AssetTable table_{embedded_asset_record()};
  const std::map<std::string, Bytes> files_{
      {"page", read_source("wrapper/index.html")},
      {"logo", read_source("public/logo.png")},
      {"regular", read_source("public/fonts/PeydaWebFaNum-Regular.woff2")},
      {"semibold", read_source("public/fonts/PeydaWebFaNum-SemiBold.woff2")},
  };
};

// Passed as the requesting origin; every answer must echo it back.
constexpr std::string_view kLocalOrigin = "http://kesta.localhost";

TEST_F(LocalPagesTest, ServesEveryRequestPathFromTheTable) {
  struct Case {
    const char* address;
    const char* type;
    const char* file;
  };
  // Query and fragment are dropped. A trailing slash and empty or "." components vanish, and any
  // miss is answered with the page.
  const Case cases[] = {
      {"kesta://localhost", "text/html", "page"},
      {"kesta://localhost/", "text/html", "page"},
      {"kesta://localhost/index.html", "text/html", "page"},
      {"kesta://localhost/index", "text/html", "page"},  // ".html" fallback
      {"kesta://localhost/index/", "text/html", "page"},
      {"kesta://localhost/logo.png", "image/png", "logo"},
      {"kesta://localhost/logo.png?v=2", "image/png", "logo"},
      {"kesta://localhost/logo.png#top", "image/png", "logo"},
      {"kesta://localhost/logo.png/", "image/png", "logo"},
      {"kesta://localhost/%6Cogo.png", "image/png", "logo"},  // first letter percent-encoded
      {"kesta://localhost//logo.png", "image/png", "logo"},   // an empty component vanishes
      {"kesta://localhost/./logo.png", "image/png", "logo"},
      {"kesta://localhost/%5Clogo.png", "image/png", "logo"},  // a backslash separates too
      {"kesta://localhost/PeydaWebFaNum-Regular.woff2", "application/font-woff", "regular"},
      {"kesta://localhost/PeydaWebFaNum-SemiBold.woff2", "application/font-woff", "semibold"},
      {"kesta://localhost/LOGO.PNG", "text/html", "page"},  // keys are exact; last fallback
      {"kesta://localhost/missing.png", "text/html", "page"},
      {"kesta://localhost/a/b/c", "text/html", "page"},
      {"kesta://localhost/app.js", "text/javascript", "page"},  // typed by the requested path
      {"kesta://localhost/css", "text/html", "page"},           // no "." means no ending
      {"kesta://localhost/json", "text/html", "page"},
      {"kesta://localhost/logo/png", "text/html", "page"},
      {"kesta://localhost/../logo.png", "text/html", "page"},  // ".." stays a component
      {"kesta://localhost/%FF", "text/html", "page"},
      {"kesta://localhost?logo.png", "text/html", "page"},
      {"http://kesta.localhost/logo.png", "text/html", "page"},  // not in the handed-over form
      {"", "text/html", "page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const auto response = serve_local_page(table_, c.address, kLocalOrigin);
    // With the page present, no address answers with a failure status.
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.header("Content-Type"), c.type);
    EXPECT_EQ(response.header("Access-Control-Allow-Origin"), kLocalOrigin);
    EXPECT_FALSE(response.header("Content-Security-Policy").has_value());
    // Exactly two headers go out: the content type and the allowed origin.
    EXPECT_EQ(response.headers.size(), 2u);
    EXPECT_EQ(response.body, files_.at(c.file));
  }
}

TEST_F(LocalPagesTest, AnswersWithTheRequestingWebViewsOrigin) {
  // The origin is echoed exactly as given, not derived from the requested address.
  const auto response = serve_local_page(table_, "kesta://localhost/logo.png", "https://app.lintavel.ir");
  EXPECT_EQ(response.header("Access-Control-Allow-Origin"), "https://app.lintavel.ir");
}

// Keeping only /logo.png removes the page, so a miss has nothing to fall back on. The body names
// the decoded path with neither its leading nor its trailing slash.
TEST(LocalPagesFixtureTest, ATableWithoutTheFallbackAnswers500WithThePath) {
  // Starts from the embedded record so its displacements stay; only the entries shrink to one.
  AssetRecord record = embedded_asset_record();
  std::vector<AssetEntry> only_logo;
  for (const auto& entry : embedded_asset_record().entries) {
    if (entry.key == "/logo.png") only_logo.push_back(entry);
  }
  record.entries = only_logo;
  const AssetTable table(record);
  // The literal "null" origin is echoed like any other.
  const auto response = serve_local_page(table, "kesta://localhost/%C3%A9t%C3%A9/", "null");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.header("Content-Type"), "text/plain");
  EXPECT_EQ(response.header("Access-Control-Allow-Origin"), "null");
  EXPECT_EQ(std::string(response.body.begin(), response.body.end()), "asset not found: \xC3\xA9t\xC3\xA9");

  // Resolving the key directly still finds the remaining entry and types it.
  const auto logo = resolve_local_asset(table, "/logo.png");
  ASSERT_TRUE(logo.ok());
  EXPECT_EQ(logo->mime_type, "image/png");
}

// Compresses a page containing two bytes that are not valid UTF-8, then stores it as the only
// entry. When served, each bad byte becomes the three-byte replacement sequence.
TEST(LocalPagesFixtureTest, APageThatIsNotUtf8IsServedWithReplacementCharacters) {
  const std::string page = "<p>\xFF\xD9</p>";
  // The buffer is sized to Brotli's worst case first, then shrunk to the size the encoder reports.
  Bytes stream(BrotliEncoderMaxCompressedSize(page.size()));
  std::size_t size = stream.size();
  ASSERT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_TEXT, page.size(),
                                    reinterpret_cast<const std::uint8_t*>(page.data()), &size,
                                    stream.data()));
  stream.resize(size);
  const AssetDisplacement displacements[] = {{0, 0}};
  const AssetEntry entries[] = {{"/index.html", stream}};
  AssetRecord record;
  record.displacements = displacements;
  record.entries = entries;
  const AssetTable table(record);

  const auto response = serve_local_page(table, "kesta://localhost/", "http://kesta.localhost");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.header("Content-Type"), "text/html");
  EXPECT_EQ(std::string(response.body.begin(), response.body.end()), "<p>\xEF\xBF\xBD\xEF\xBF\xBD</p>");
}

// Components are split on "/" or "\", and empty and "." parts are dropped while ".." is kept. The
// result always starts with a slash, so empty input gives "/".
TEST(LocalAssetKeyTest, SplitsLikeWindowsPaths) {
  const std::pair<const char*, const char*> cases[] = {
      {"logo.png", "/logo.png"}, {"a/b", "/a/b"}, {"a\\b", "/a/b"}, {"a//b/./c", "/a/b/c"},
      {"a/../b", "/a/../b"},     {"", "/"},       {"./", "/"},      {"index/index.html", "/index/index.html"},
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(local_asset_key(path), key) << path;
}

TEST(MimeTypeTest, ContentFirstThenTheEndingOfThePath) {
  // Views the literal's bytes without copying. The sv literals keep their embedded NULs, which a C
  // string would cut off.
  const auto bytes = [](std::string_view text) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  using namespace std::string_view_literals;
  struct Case {
    std::string_view content;
    const char* path;
    const char* type;
  };
  // A content signature beats the path's ending. With no signature and no known ending, the answer
  // is text/html.
  const Case cases[] = {
      {"\x89PNG\r\n\x1A\n...."sv, "x.txt", "image/png"},
      {"\xFF\xD8\xFF\xE0"sv, "photo", "image/jpeg"},
      {"GIF89a"sv, "a.gif", "image/gif"},
      {"RIFF\0\0\0\0WEBPVP8 "sv, "a", "image/webp"},
      {"\0\0\1\0\1\0"sv, "favicon", "image/vnd.microsoft.icon"},
      {"%PDF-1.7"sv, "doc", "application/pdf"},
      {"PK\3\4"sv, "a.bin", "application/zip"},
      {"\x1F\x8B\x08"sv, "a", "application/gzip"},
      {"wOFF"sv, "f", "application/font-woff"},
      {"wOF2"sv, "f.woff2", "application/font-woff"},
      {"\0\0\0\x18"
       "ftypmp42"sv,
       "clip", "video/mp4"},
      {"\x89PNG\r\n\x1A\n"sv, "icon.svg", "image/svg+xml"},  // ".svg" is typed by its ending only
      {"\xEF\xBB\xBF"
       "body{}"sv,
       "a.css", "text/css"},  // recognised text yields to the ending
      {"\xEF\xBB\xBF"
       "plain"sv,
       "notes", "text/html"},
      {"a,b"sv, "t.csv", "text/csv"},
      {"x"sv, "m.mjs", "text/javascript"},
      {"{}"sv, "d.jsonld", "application/ld+json"},
      {"{}"sv, "d.json", "application/json"},
      {"x"sv, "s.less", "text/css"},
      {"x"sv, "f.ico", "image/vnd.microsoft.icon"},
      {"x"sv, "m.mp4", "video/mp4"},
      {"x"sv, "b.bin", "application/octet-stream"},
      {"x"sv, "d.rtf", "application/rtf"},
      {"x"sv, "t.txt", "text/plain"},
      {"x"sv, "T.TXT", "text/html"},  // endings are compared as written
      {"x"sv, "archive.tar.gz", "text/html"},
      {""sv, "", "text/html"},
      // A name without a "." is a page, even one that spells a known ending.
      {"x"sv, "css", "text/html"},
      {"{}"sv, "json", "text/html"},
      {"x"sv, "dir/svg", "text/html"},
      {"x"sv, "v1.2/js", "text/html"},  // the last "." part is "2/js"
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mime_type_for(bytes(c.content), c.path), c.type) << c.path;
  }
}

TEST(WindowOriginTest, FollowsTheFirstAddressOfTheWebView) {
  // The origin is built from scheme, host and optional port. The kesta scheme maps to the http
  // form of the local host, and a data scheme has the opaque origin "null".
  EXPECT_EQ(window_origin_for("https", "app.lintavel.ir", std::nullopt), "https://app.lintavel.ir");
  EXPECT_EQ(window_origin_for("http", "localhost", 3000), "http://localhost:3000");
  // IPv6 hosts keep their brackets.
  EXPECT_EQ(window_origin_for("http", "[::1]", 8080), "http://[::1]:8080");
  EXPECT_EQ(window_origin_for("data", "", std::nullopt), "null");
  EXPECT_EQ(window_origin_for("kesta", "localhost", std::nullopt), "http://kesta.localhost");
  const std::pair<const char*, const char*> addresses[] = {
      {"kesta://localhost/index.html", "http://kesta.localhost"},
      {"https://app.lintavel.ir/tasks?x=1", "https://app.lintavel.ir"},
      {"http://localhost:3000/", "http://localhost:3000"},
      {"https://app.lintavel.ir:443/", "https://app.lintavel.ir"},  // a default port is not kept
      {"data:text/html,hi", "null"},
  };
  // Each address is parsed first, then its origin is derived from the parsed parts.
  for (const auto& [address, origin] : addresses) {
    const auto url = parse_web_url(address);
    ASSERT_TRUE(url.ok()) << address;
    EXPECT_EQ(window_origin_for(*url), origin) << address;
  }
}

}  // namespace
}  // namespace lintavel
