/*
 * Parses and writes Semantic Versioning 2.0.0 strings. parse_version first cuts off the build
 * metadata at the first '+', then the pre-release at the first '-' of what remains, and reads the
 * three core numbers from the rest. Core numbers go through parse_number, and both suffixes go
 * through parse_identifiers; each step reports its first failure as an Error. format_version does
 * the reverse, and append_identifiers writes a suffix only when it has identifiers.
 */
#include "base/semver/semver.hpp"

#include <limits>
#include <optional>

namespace lintavel {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// A numeric identifier: "0" or digits without a leading zero, within 64 bits.
Result<std::uint64_t> parse_number(std::string_view text, const char* what) {
  if (text.empty()) return make_error(std::string("empty ") + what + " version number");
  if (!all_digits(text)) return make_error(std::string("invalid character in ") + what + " version number");
  // "0" is accepted, but "00" and "07" are refused.
  if (text.size() > 1 && text.front() == '0') {
    return make_error(std::string("leading zero in ") + what + " version number");
  }
  std::uint64_t value = 0;
  for (char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Refuses before multiplying, so value * 10 + digit can never wrap: for value =
    // 1844674407370955161 and digit 6 the bound is (2^64 - 1 - 6) / 10 = 1844674407370955160,
    // which fails.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return make_error(std::string(what) + " version number exceeds 64 bits");
    }
    value = value * 10 + digit;
  }
  return value;
}

// Splits a dot-separated identifier list and checks every identifier.
Result<std::vector<std::string>> parse_identifiers(std::string_view text, bool pre_release) {
  const char* what = pre_release ? "pre-release" : "build metadata";
  std::vector<std::string> identifiers;
  while (true) {
    const auto dot = text.find('.');
    const auto identifier = text.substr(0, dot);
    // A leading, trailing or doubled dot leaves an empty identifier here, so "1.0.0-a..b" and
    // "1.0.0-a." both fail.
    if (identifier.empty()) return make_error(std::string("empty identifier in ") + what);
    for (char c : identifier) {
      if (!is_identifier_char(c)) return make_error(std::string("invalid character in ") + what);
    }
    // Only purely numeric pre-release identifiers are refused for a leading zero: "01" fails, but
    // "0a" and build metadata "01" pass.
    if (pre_release && identifier.size() > 1 && identifier.front() == '0' && all_digits(identifier)) {
      return make_error("leading zero in numeric pre-release identifier");
    }
    identifiers.emplace_back(identifier);
    if (dot == std::string_view::npos) return identifiers;
    text.remove_prefix(dot + 1);
  }
}

void append_identifiers(std::string& out, char lead, const std::vector<std::string>& identifiers) {
  // An empty list writes nothing, not even the lead character, so a version without a suffix
  // formats as just its core.
  if (identifiers.empty()) return;
  out += lead;
  for (std::size_t i = 0; i < identifiers.size(); ++i) {
    if (i != 0) out += '.';
    out += identifiers[i];
  }
}

// Cuts `text` at the first `mark`: the part after it, or nothing when `mark` does not occur.
std::optional<std::string_view> split_off(std::string_view& text, char mark) {
  // `text` keeps what precedes the first mark, and the returned view holds everything after it,
  // further marks included.
  const auto at = text.find(mark);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view after = text.substr(at + 1);
  text = text.substr(0, at);
  return after;
}

}  // namespace

// '+' is split off before '-', so in "1.0.0-rc+x-y" the build keeps "x-y" and the pre-release is
// "rc"; a later '-' stays inside the pre-release, as in "1.0.0-a-b".
Result<SemVer> parse_version(std::string_view text) {
  if (text.empty()) return make_error("empty version text");
  const auto build_text = split_off(text, '+');
  const auto pre_text = split_off(text, '-');

  SemVer version;
  std::uint64_t* const parts[] = {&version.major, &version.minor, &version.patch};
  const char* const names[] = {"major", "minor", "patch"};
  for (int i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) {
      return make_error("expected major.minor.patch version core");
    }
    auto number = parse_number(text.substr(0, dot), names[i]);
    if (!number) return std::move(number).take_error();
    *parts[i] = *number;
    // After the patch number nothing remains to read; the condition above has already rejected any
    // leftover dot.
    text = i < 2 ? text.substr(dot + 1) : std::string_view{};
  }
  if (pre_text) {
    auto identifiers = parse_identifiers(*pre_text, true);
    if (!identifiers) return std::move(identifiers).take_error();
    version.pre_release = std::move(*identifiers);
  }
  if (build_text) {
    auto identifiers = parse_identifiers(*build_text, false);
    if (!identifiers) return std::move(identifiers).take_error();
    version.build = std::move(*identifiers);
  }
  return version;
}

std::string format_version(const SemVer& version) {
  std::string out = std::to_string(version.major) + '.' + std::to_string(version.minor) + '.' +
                    std::to_string(version.patch);
  append_identifiers(out, '-', version.pre_release);
  append_identifiers(out, '+', version.build);
  return out;
}

}  // namespace lintavel
