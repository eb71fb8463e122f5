/*
 * Checks the embedded asset table. Every stored entry decodes byte for byte to its front-end
 * source file, and lookups need exact keys. A damaged stream or an empty displacements list yields
 * no bytes at all rather than partial ones. kSources pairs each lookup key with its source path,
 * which read_source loads.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../support/source_files.hpp"
#include "config/assets/asset_table.hpp"
#include "config/context/built_in_context.hpp"

namespace lintavel {
namespace {

using Bytes = std::vector<std::uint8_t>;

using test_support::read_source;

struct Source {
  const char* key;
  const char* file;
};

// Exactly four entries; the second test fails on any table key not listed here.
constexpr Source kSources[] = {
    {"/index.html", "wrapper/index.html"},
    {"/logo.png", "public/logo.png"},
    {"/PeydaWebFaNum-Regular.woff2", "public/fonts/PeydaWebFaNum-Regular.woff2"},
    {"/PeydaWebFaNum-SemiBold.woff2", "public/fonts/PeydaWebFaNum-SemiBold.woff2"},
};

TEST(AssetTableTest, EveryEntryDecodesToItsSourceFileByteForByte) {
  const AssetTable table(embedded_asset_record());
  ASSERT_EQ(table.list_assets().size(), 4u);
  for (const auto& source : kSources) {
    SCOPED_TRACE(source.key);
    const Bytes expected = read_source(source.file);
    const auto decoded = table.lookup_asset(source.key);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, expected);
  }
}

TEST(AssetTableTest, StoresWhatDoesNotCompressAsOneUncompressedMetaBlock) {
  const AssetTable table(embedded_asset_record());
  for (const auto& entry : table.list_assets()) {
    SCOPED_TRACE(std::string(entry.key));
    const auto source = std::find_if(std::begin(kSources), std::end(kSources),
                                     [&](const Source& s) { return entry.key == s.key; });
    ASSERT_NE(source, std::end(kSources));  // the keys are exactly the four front-end files
    const Bytes plain = read_source(source->file);
    if (entry.key == "/index.html") {
      // The HTML shrinks to under half its size, while the other three are stored as they are.
      EXPECT_LT(entry.stored.size(), plain.size() / 2);
    } else {
      // PNG and WOFF2 are compressed already: three header bytes, the file unchanged, the empty
      // last meta-block.
      ASSERT_EQ(entry.stored.size(), plain.size() + 4);
      EXPECT_TRUE(std::equal(plain.begin(), plain.end(), entry.stored.begin() + 3));
      EXPECT_EQ(entry.stored.back(), 0x03);
    }
  }
}

TEST(AssetTableTest, KeysAreExactAndMissesFindNothing) {
  const AssetTable table(embedded_asset_record());
  // A missing leading slash, a case change, a trailing slash, the empty key, a bare slash and a
  // partial name all miss.
  for (const char* key : {"index.html", "/LOGO.PNG", "/logo.png/", "/missing.png", "", "/", "/index"}) {
    EXPECT_FALSE(table.lookup_asset(key).has_value()) << key;
  }
  EXPECT_TRUE(table.asset_policy_hashes("/index.html").empty());
  // Called only to show that it returns on the embedded record without throwing.
  table.prepare_assets();
}

TEST(AssetTableTest, ADamagedOrCutStreamYieldsNothingNotPartialBytes) {
  const AssetRecord real = embedded_asset_record();
  std::array<AssetEntry, 4> entries;
  // Copies the entries so one slot can be overwritten while the others stay as in the real record.
  std::copy(real.entries.begin(), real.entries.end(), entries.begin());
  const std::size_t slot = 3;
  const Bytes whole(entries[slot].stored.begin(), entries[slot].stored.end());

  Bytes cut(whole.begin(), whole.end() - 1);                    // the empty last meta-block is gone
  Bytes half(whole.begin(), whole.begin() + whole.size() / 2);  // ends inside the data
  Bytes damaged = whole;
  damaged[0] ^= 0xFF;  // the window bits and first header
  Bytes trailing = whole;
  trailing.push_back(0);
  // Each broken stream replaces slot 3 only. Its lookup must give nothing while entry 0 still
  // decodes, so one bad entry does not spoil the table. The stream size in the message tells the
  // four cases apart.
  for (const Bytes* stream : {&cut, &half, &damaged, &trailing}) {
    entries[slot].stored = *stream;
    AssetRecord record = real;
    record.entries = entries;
    const AssetTable table(record);
    EXPECT_FALSE(table.lookup_asset(entries[slot].key).has_value()) << stream->size();
    EXPECT_TRUE(table.lookup_asset(entries[0].key).has_value());
  }
}

TEST(AssetTableTest, ATableWithoutDisplacementsFindsNothing) {
  AssetRecord record = embedded_asset_record();
  // With an empty displacements list, even a known key misses.
  record.displacements = {};
  const AssetTable table(record);
  EXPECT_FALSE(table.lookup_asset("/index.html").has_value());
}

}  // namespace
}  // namespace lintavel
