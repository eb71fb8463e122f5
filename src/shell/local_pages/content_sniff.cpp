/*
 * Names a file's media type from its leading bytes. RIFF containers and ISO media files are
 * checked first, because their tags sit at fixed offsets. After them, a table of signatures at
 * offset zero is tried in order. Every check compares exact bytes after first making sure the
 * input is long enough, so short or empty input matches nothing.
 */
#include "shell/local_pages/content_sniff.hpp"

#include <array>
#include <cstring>

namespace lintavel {
namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view signature) {
  // The length check runs before memcmp, so a signature longer than the remaining bytes never
  // reads past the end.
  return bytes.size() >= at + signature.size() &&
         std::memcmp(bytes.data() + at, signature.data(), signature.size()) == 0;
}

// One table row: the exact leading bytes and the media type they name.
struct Signature {
  std::string_view magic;
  std::string_view type;
};

using namespace std::string_view_literals;

// Checked in order; the first that matches names the type.
constexpr std::array kSignatures{
    // Images
    Signature{"\x89PNG\r\n\x1A\n"sv, "image/png"sv},
    Signature{"\xFF\xD8\xFF"sv, "image/jpeg"sv},
    Signature{"GIF87a"sv, "image/gif"sv},
    Signature{"GIF89a"sv, "image/gif"sv},
    Signature{"BM"sv, "image/bmp"sv},
    Signature{"\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"sv},
    Signature{"II*\x00"sv, "image/tiff"sv},
    Signature{"MM\x00*"sv, "image/tiff"sv},
    // Fonts
    Signature{"wOFF"sv, "application/font-woff"sv},
    Signature{"wOF2"sv, "application/font-woff"sv},
    Signature{"\x00\x01\x00\x00\x00"sv, "application/font-sfnt"sv},
    Signature{"OTTO"sv, "application/font-sfnt"sv},
    // Documents and archives
    Signature{"%PDF"sv, "application/pdf"sv},
    Signature{"PK\x03\x04"sv, "application/zip"sv},
    Signature{"\x1F\x8B"sv, "application/gzip"sv},
    Signature{"7z\xBC\xAF\x27\x1C"sv, "application/x-7z-compressed"sv},
    Signature{"Rar!\x1A\x07"sv, "application/vnd.rar"sv},
    Signature{"\xFD"
              "7zXZ\x00"sv,
              "application/x-xz"sv},
    Signature{"BZh"sv, "application/x-bzip2"sv},
    Signature{"\x00"
              "asm"sv,
              "application/wasm"sv},
    // Audio and video
    Signature{"ID3"sv, "audio/mpeg"sv},
    Signature{"OggS"sv, "audio/ogg"sv},
    Signature{"fLaC"sv, "audio/x-flac"sv},
    Signature{"\x1A\x45\xDF\xA3"sv, "video/webm"sv},
    // Text, by its byte-order mark
    Signature{"\xEF\xBB\xBF"sv, "text/plain"sv},
    Signature{"\xFE\xFF"sv, "text/plain"sv},
    Signature{"\xFF\xFE"sv, "text/plain"sv},
};

// RIFF containers name their content at offset 8.
std::optional<std::string_view> sniff_riff(std::span<const std::uint8_t> bytes) {
  if (!starts_with(bytes, 0, "RIFF")) return std::nullopt;
  if (starts_with(bytes, 8, "WEBP")) return "image/webp";
  if (starts_with(bytes, 8, "WAVE")) return "audio/x-wav";
  if (starts_with(bytes, 8, "AVI ")) return "video/x-msvideo";
  // An unlisted RIFF format returns nothing here, so sniff_media_type goes on to the other checks.
  return std::nullopt;
}

// ISO base media files: "ftyp" at offset 4, then the major brand.
std::optional<std::string_view> sniff_iso_media(std::span<const std::uint8_t> bytes) {
  // Twelve bytes cover the four bytes before "ftyp", the tag itself, and the four-byte brand at
  // offset 8.
  if (!starts_with(bytes, 4, "ftyp") || bytes.size() < 12) return std::nullopt;
  if (starts_with(bytes, 8, "avif") || starts_with(bytes, 8, "avis")) return "image/avif";
  if (starts_with(bytes, 8, "heic") || starts_with(bytes, 8, "heix") || starts_with(bytes, 8, "mif1")) {
    return "image/heif";
  }
  if (starts_with(bytes, 8, "M4A ")) return "audio/mp4";
  if (starts_with(bytes, 8, "qt  ")) return "video/quicktime";
  // Any other brand is named video/mp4. So every input with "ftyp" at offset 4 and at least twelve
  // bytes gets a type here and never reaches the table.
  return "video/mp4";
}

}  // namespace

std::optional<std::string_view> sniff_media_type(std::span<const std::uint8_t> bytes) {
  if (auto riff = sniff_riff(bytes)) return riff;
  if (auto iso = sniff_iso_media(bytes)) return iso;
  // The order matters, because the first table row whose bytes match wins.
  for (const auto& signature : kSignatures) {
    if (starts_with(bytes, 0, signature.magic)) return signature.type;
  }
  return std::nullopt;
}

}  // namespace lintavel
