// Build-time generator: compresses the front-end files into brotli streams, finds a perfect-hash
// seed for their request paths and writes the embedded asset table (and raw pixel blobs) as C++.
//
// Usage: lintavel_embed_assets OUT.cpp (dir FOLDER | file PATH | blob NAME PATH)...
//   dir    every file under FOLDER, keyed "/" + its path within FOLDER
//   file   one file, keyed "/" + its file name
//   blob   raw bytes exposed as lintavel::embedded::NAME()
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/siphash/siphash.hpp"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct Asset {
  std::string key;
  Bytes stored;
};

struct Blob {
  std::string name;
  Bytes bytes;
};

struct Displacement {
  std::uint32_t d1 = 0;
  std::uint32_t d2 = 0;
};

struct PerfectHash {
  std::uint64_t seed = 0;
  std::vector<Displacement> displacements;
  std::vector<std::size_t> slot_of;  // slot of each input key
};

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Little-endian bit writer for hand-made brotli headers.
class BitWriter {
 public:
  void put(std::uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      if (used_ == 0) out_.push_back(0);
      out_.back() |= static_cast<std::uint8_t>(((value >> i) & 1u) << used_);
      used_ = (used_ + 1) % 8;
    }
  }
  void align() { used_ = 0; }
  void append(const std::uint8_t* data, std::size_t size) {
    align();
    out_.insert(out_.end(), data, data + size);
  }
  Bytes take() { return std::move(out_); }

 private:
  Bytes out_;
  int used_ = 0;
};

constexpr int kWindowBits = 22;

// The file unchanged in uncompressed meta-blocks, then the empty last meta-block.
Bytes uncompressed_stream(const Bytes& data) {
  BitWriter w;
  w.put(1, 1);
  w.put(kWindowBits - 17, 3);
  constexpr std::size_t kMaxBlock = std::size_t{1} << 24;
  for (std::size_t at = 0; at < data.size(); at += kMaxBlock) {
    const std::size_t length = std::min(kMaxBlock, data.size() - at);
    const std::uint32_t mlen_minus_one = static_cast<std::uint32_t>(length - 1);
    int nibbles = 4;
    while (nibbles < 6 && (mlen_minus_one >> (4 * nibbles)) != 0) ++nibbles;
    w.put(0, 1);  // ISLAST
    w.put(static_cast<std::uint32_t>(nibbles - 4), 2);
    w.put(mlen_minus_one, 4 * nibbles);
    w.put(1, 1);  // ISUNCOMPRESSED
    w.append(data.data() + at, length);
  }
  w.put(1, 1);  // ISLAST
  w.put(1, 1);  // ISLASTEMPTY
  return w.take();
}

Bytes brotli_stream(const Bytes& data) {
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  Bytes compressed(size == 0 ? data.size() + 1024 : size);
  size = compressed.size();
  const bool ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, kWindowBits, BROTLI_MODE_GENERIC, data.size(),
                                        data.data(), &size, compressed.data()) == BROTLI_TRUE;
  Bytes plain = uncompressed_stream(data);
  // Already-compressed files (PNG, WOFF2) gain a few per cent at most, while a plain copy decodes
  // tens of times faster: only a saving of a tenth or more is worth a compressed stream.
  if (!ok || size + plain.size() / 10 >= plain.size()) return plain;
  compressed.resize(size);
  return compressed;
}

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

struct KeyHash {
  std::uint32_t g, f1, f2;
};

KeyHash hash_key(std::uint64_t seed, const std::string& key) {
  const auto h =
      lintavel::siphash13_128(0, seed, {reinterpret_cast<const std::uint8_t*>(key.data()), key.size()});
  return {static_cast<std::uint32_t>(h.first >> 32), static_cast<std::uint32_t>(h.first),
          static_cast<std::uint32_t>(h.second)};
}

// Tries one seed: buckets by g, largest bucket first, each given the first displacement under which
// all its keys fall into free slots.
std::optional<PerfectHash> try_seed(std::uint64_t seed, const std::vector<std::string>& keys) {
  constexpr std::size_t kKeysPerBucket = 5;
  const std::size_t n = keys.size();
  const std::size_t bucket_count = (n + kKeysPerBucket - 1) / kKeysPerBucket;
  std::vector<KeyHash> hashes;
  for (const auto& key : keys) hashes.push_back(hash_key(seed, key));
  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) buckets[hashes[i].g % bucket_count].push_back(i);
  std::vector<std::size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  PerfectHash result{seed, std::vector<Displacement>(bucket_count), std::vector<std::size_t>(n)};
  std::vector<bool> taken(n, false);
  for (std::size_t bucket : order) {
    bool placed = false;
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        std::vector<std::size_t> slots;
        bool fits = true;
        for (std::size_t key : buckets[bucket]) {
          const auto& h = hashes[key];
          const std::uint32_t mixed = d2 + h.f1 * d1 + h.f2;  // wrapping 32-bit arithmetic
          const std::size_t slot = mixed % n;
          if (taken[slot] || std::find(slots.begin(), slots.end(), slot) != slots.end()) {
            fits = false;
            break;
          }
          slots.push_back(slot);
        }
        if (!fits) continue;
        for (std::size_t i = 0; i < slots.size(); ++i) {
          taken[slots[i]] = true;
          result.slot_of[buckets[bucket][i]] = slots[i];
        }
        result.displacements[bucket] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return std::nullopt;
  }
  return result;
}

PerfectHash find_perfect_hash(const std::vector<std::string>& keys) {
  std::uint64_t state = 0x4C696E746176656CULL;  // fixed, so builds are reproducible
  for (int attempt = 0; attempt < 100000; ++attempt) {
    if (auto found = try_seed(splitmix64(state), keys)) return *found;
  }
  throw std::runtime_error("no perfect-hash seed found");
}

void write_bytes(std::ostream& out, const std::string& name, const Bytes& bytes) {
  out << "alignas(8) constexpr std::uint8_t " << name << "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) out << "\n   ";
    out << ' ' << static_cast<unsigned>(bytes[i]) << ',';
  }
  if (bytes.empty()) out << "0";
  out << "\n};\n";
}

std::string quoted(const std::string& text) {
  std::ostringstream out;
  out << '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out << '\\' << c;
    } else if (c < 0x20 || c >= 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out << escaped;
    } else {
      out << c;
    }
  }
  out << '"';
  return out.str();
}

std::string generate(const std::vector<Asset>& assets, const PerfectHash& phf,
                     const std::vector<Blob>& blobs) {
  std::ostringstream out;
  out << "// Generated by tools/embed_assets.cpp; do not edit.\n"
         "#include <array>\n#include <cstdint>\n\n#include \"config/assets/embedded.hpp\"\n\n"
         "namespace lintavel::embedded {\nnamespace {\n\n";
  std::vector<std::size_t> by_slot(assets.size());
  for (std::size_t i = 0; i < assets.size(); ++i) by_slot[phf.slot_of[i]] = i;
  for (std::size_t slot = 0; slot < assets.size(); ++slot) {
    write_bytes(out, "kStored" + std::to_string(slot), assets[by_slot[slot]].stored);
  }
  for (const auto& blob : blobs) write_bytes(out, "kBlob_" + blob.name, blob.bytes);
  out << "\nconstexpr std::array<AssetDisplacement, " << phf.displacements.size() << "> kDisplacements{{";
  for (const auto& d : phf.displacements) out << "{" << d.d1 << "u, " << d.d2 << "u}, ";
  out << "}};\n\nconst std::array<AssetEntry, " << assets.size() << "> kEntries{{\n";
  for (std::size_t slot = 0; slot < assets.size(); ++slot) {
    out << "    {" << quoted(assets[by_slot[slot]].key) << ", kStored" << slot << "},\n";
  }
  out << "}};\n\n}  // namespace\n\nAssetRecord asset_record() {\n"
      << "  AssetRecord record;\n  record.displacements = kDisplacements;\n  record.entries = kEntries;\n"
      << "  record.hash_seed = 0x" << std::hex << phf.seed << std::dec << "ULL;\n"
      << "  record.page_hashes.hash_seed = record.hash_seed;\n  return record;\n}\n";
  for (const auto& blob : blobs) {
    out << "\nstd::span<const std::uint8_t> " << blob.name << "() { return kBlob_" << blob.name << "; }\n";
  }
  out << "\n}  // namespace lintavel::embedded\n";
  return out.str();
}

void add_file(std::vector<Asset>& assets, const fs::path& path, const std::string& key) {
  assets.push_back({key, brotli_stream(read_file(path))});
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc < 2)
      throw std::runtime_error("usage: lintavel_embed_assets OUT.cpp (dir D | file F | blob N P)...");
    const fs::path out_path = argv[1];
    std::vector<Asset> assets;
    std::vector<Blob> blobs;
    for (int i = 2; i < argc;) {
      const std::string kind = argv[i];
      if (kind == "dir" && i + 1 < argc) {
        const fs::path folder = argv[i + 1];
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
          if (entry.is_regular_file()) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files)
          add_file(assets, file, "/" + file.lexically_relative(folder).generic_string());
        i += 2;
      } else if (kind == "file" && i + 1 < argc) {
        const fs::path file = argv[i + 1];
        add_file(assets, file, "/" + file.filename().string());
        i += 2;
      } else if (kind == "blob" && i + 2 < argc) {
        blobs.push_back({argv[i + 1], read_file(argv[i + 2])});
        i += 3;
      } else {
        throw std::runtime_error("unexpected argument: " + kind);
      }
    }
    if (assets.empty()) throw std::runtime_error("no assets given");
    std::vector<std::string> keys;
    for (const auto& asset : assets) {
      if (std::find(keys.begin(), keys.end(), asset.key) != keys.end()) {
        throw std::runtime_error("two assets share the key " + asset.key);
      }
      keys.push_back(asset.key);
    }
    const std::string text = generate(assets, find_perfect_hash(keys), blobs);
    const fs::path temporary = out_path.string() + ".tmp";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
    }
    fs::rename(temporary, out_path);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "lintavel_embed_assets: " << e.what() << '\n';
    return 1;
  }
}
