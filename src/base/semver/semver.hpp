// Semantic versions (Semantic Versioning 2.0.0): parsing and writing them back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace lintavel {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  // Dot-separated identifiers after "-", in order; empty when there is no pre-release part.
  std::vector<std::string> pre_release;
  // Dot-separated identifiers after "+", in order; empty when there is no build metadata.
  std::vector<std::string> build;

  friend bool operator==(const SemVer&, const SemVer&) = default;
};

// Parses the whole text by the grammar of Semantic Versioning 2.0.0; nothing may precede or follow.
[[nodiscard]] Result<SemVer> parse_version(std::string_view text);

// Writes "major.minor.patch[-pre.release][+build]".
[[nodiscard]] std::string format_version(const SemVer& version);

}  // namespace lintavel
