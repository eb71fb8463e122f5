// Runs the web-platform-tests URL parsing and IDNA data against the parser.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <iostream>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/url/web_url.hpp"
#include "url_test_data.hpp"

namespace lintavel {
namespace {

// Parses from an exact-size heap copy so that the sanitizers catch any read past the input.
Result<WebUrl> parse_exact(const std::string& input, const WebUrl* base = nullptr) {
  auto copy = std::make_unique<char[]>(input.size() + (input.empty() ? 1 : 0));
  std::memcpy(copy.get(), input.data(), input.size());
  return parse_web_url(std::string_view(copy.get(), input.size()), base);
}

// True when `text` holds a code point that the linked ICU's Unicode version does not assign yet.
bool has_code_point_unknown_to_icu(const std::string& text) {
  int32_t i = 0;
  const auto length = static_cast<int32_t>(text.size());
  while (i < length) {
    UChar32 cp = 0;
    U8_NEXT(text.data(), i, length, cp);
    if (cp >= 0 && u_charType(cp) == U_UNASSIGNED) return true;
  }
  return false;
}

std::string describe(const nlohmann::json& test) {
  return test.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(UrlConformance, UrlTestData) {
  const auto data = testing::load_shared_json("wpt/url/urltestdata.json");
  std::vector<std::string> mismatches;
  int cases = 0;
  for (const auto& test : data) {
    if (!test.is_object()) continue;  // comment line
    ++cases;
    const std::string input = test.at("input").get<std::string>();
    std::optional<Result<WebUrl>> base;
    if (test.at("base").is_string()) base = parse_exact(test.at("base").get<std::string>());
    const bool base_ok = !base || base->ok();
    const auto url =
        base_ok ? parse_exact(input, base ? &base->value() : nullptr) : Result<WebUrl>(make_error("base"));
    if (test.value("failure", false)) {
      if (url.ok())
        mismatches.push_back("parsed, expected failure: " + describe(test) + " got " + url->href());
      continue;
    }
    if (!url.ok()) {
      mismatches.push_back("failed: " + describe(test));
      continue;
    }
    const std::pair<const char*, std::string> components[] = {
        {"href", url->href()},         {"protocol", url->protocol()}, {"username", url->username()},
        {"password", url->password()}, {"host", url->host()},         {"hostname", url->hostname()},
        {"port", url->port()},         {"pathname", url->pathname()}, {"search", url->search()},
        {"hash", url->hash()},         {"origin", url->origin()},
    };
    for (const auto& [name, actual] : components) {
      if (!test.contains(name)) continue;
      const auto expected = test.at(name).get<std::string>();
      if (actual != expected) {
        mismatches.push_back(std::string(name) + " is \"" + actual + "\", expected \"" + expected +
                             "\": " + describe(test));
      }
    }
    // The serialisation parses back to itself.
    const auto again = parse_exact(url->href());
    if (!again.ok() || again->href() != url->href())
      mismatches.push_back("href does not round-trip: " + describe(test));
  }
  EXPECT_GT(cases, 800);
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " of " << cases << " cases differ:\n"
                                  << [&] {
                                       std::string all;
                                       for (const auto& m : mismatches) all += m + "\n";
                                       return all;
                                     }();
}

TEST(UrlConformance, IdnaTestData) {
  const auto data = testing::load_shared_json("wpt/url/IdnaTestV2.json");
  std::vector<std::string> mismatches;
  int cases = 0;
  int skipped = 0;
  for (const auto& test : data) {
    if (!test.is_object()) continue;  // header line
    const std::string input = test.at("input").get<std::string>();
    // A host that must convert but holds a code point newer than ICU's Unicode data cannot be mapped here.
    if (!test.at("output").is_null() && has_code_point_unknown_to_icu(input)) {
      std::cout << "skipped (code point newer than ICU " << U_UNICODE_VERSION << "): " << describe(test)
                << "\n";
      ++skipped;
      continue;
    }
    // An empty host cannot be written inside "https://.../x" (it would read "x" as the host).
    if (input.empty()) {
      ++skipped;
      continue;
    }
    ++cases;
    const auto url = parse_exact("https://" + input + "/x");
    if (test.at("output").is_null()) {
      if (url.ok())
        mismatches.push_back("parsed as " + url->host() + ", expected failure: " + describe(test));
      continue;
    }
    const auto expected = test.at("output").get<std::string>();
    if (!url.ok()) {
      mismatches.push_back("failed: " + describe(test));
    } else if (url->host() != expected || url->hostname() != expected || url->pathname() != "/x" ||
               url->href() != "https://" + expected + "/x") {
      mismatches.push_back("host is \"" + url->host() + "\": " + describe(test));
    }
  }
  EXPECT_GT(cases, 2000);
  // Skipped: the empty input and the few hosts with code points of Unicode 16 and later.
  EXPECT_LE(skipped, 4);
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " of " << cases << " cases differ:\n"
                                  << [&] {
                                       std::string all;
                                       for (const auto& m : mismatches) all += m + "\n";
                                       return all;
                                     }();
}

}  // namespace
}  // namespace lintavel
