// Runs the web-platform-tests URL Pattern data: construction errors, component pattern strings, and
// test()/exec() results with their groups.
#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/url/web_url.hpp"
#include "base/urlpattern/url_pattern.hpp"
#include "url/url_test_data.hpp"

namespace lintavel {
namespace {

using nlohmann::json;

constexpr std::array<const char*, 8> kComponents{"protocol", "username", "password", "hostname",
                                                 "port",     "pathname", "search",   "hash"};

UrlPatternInit init_from_json(const json& object) {
  UrlPatternInit init;
  const auto take = [&](const char* key, std::optional<std::string>& slot) {
    if (object.contains(key) && object[key].is_string()) {
      slot = object[key].get<std::string>();
    }
  };
  take("protocol", init.protocol);
  take("username", init.username);
  take("password", init.password);
  take("hostname", init.hostname);
  take("port", init.port);
  take("pathname", init.pathname);
  take("search", init.search);
  take("hash", init.hash);
  take("baseURL", init.base_url);
  return init;
}

UrlPatternInput input_from_json(const json& value) {
  if (value.is_string()) {
    return value.get<std::string>();
  }
  return init_from_json(value);
}

const std::string& pattern_component(const UrlPattern& pattern, std::size_t index) {
  switch (index) {
    case 0:
      return pattern.protocol();
    case 1:
      return pattern.username();
    case 2:
      return pattern.password();
    case 3:
      return pattern.hostname();
    case 4:
      return pattern.port();
    case 5:
      return pattern.pathname();
    case 6:
      return pattern.search();
    default:
      return pattern.hash();
  }
}

const UrlPatternComponentResult& result_component(const UrlPatternResult& result, std::size_t index) {
  const UrlPatternComponentResult* all[] = {&result.protocol, &result.username, &result.password,
                                            &result.hostname, &result.port,     &result.pathname,
                                            &result.search,   &result.hash};
  return *all[index];
}

// The value the URL API's getter gives for a component of a base URL, without its separator.
std::string base_url_component(const WebUrl& url, std::size_t index) {
  switch (index) {
    case 0:
      return url.scheme();
    case 3:
      return url.hostname();
    case 4:
      return url.port();
    case 5:
      return url.pathname();
    case 6:
      return url.query().value_or("");
    case 7:
      return url.fragment().value_or("");
    default:
      return "";
  }
}

bool listed(const json& entry, const char* key, const std::string& component) {
  if (!entry.contains(key)) {
    return false;
  }
  for (const json& name : entry[key]) {
    if (name == component) {
      return true;
    }
  }
  return false;
}

// The pattern string a component is expected to compile to when the data does not spell it out.
std::string default_expected_pattern(const json& entry, std::size_t index) {
  const json& args = entry["pattern"];
  const std::string component = kComponents[index];
  static const std::map<std::string, std::vector<std::string>> kEarlier{
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}}};
  std::optional<WebUrl> base;
  if (!args.empty() && args[0].is_object() && args[0].contains("baseURL")) {
    base = parse_web_url(args[0]["baseURL"].get<std::string>()).value();
  } else if (args.size() > 1 && args[1].is_string()) {
    base = parse_web_url(args[1].get<std::string>()).value();
  }
  if (listed(entry, "exactly_empty_components", component)) {
    return "";
  }
  if (!args.empty() && args[0].is_object() && args[0].contains(component) &&
      !args[0][component].get<std::string>().empty()) {
    return args[0][component].get<std::string>();
  }
  if (!args.empty() && args[0].is_object()) {
    for (const std::string& earlier : kEarlier.at(component)) {
      if (args[0].contains(earlier)) {
        return "*";
      }
    }
  }
  if (base && component != "username" && component != "password") {
    return base_url_component(*base, index);
  }
  return "*";
}

// Runs one entry; returns the first difference found, or nothing when the entry passes.
std::optional<std::string> run_entry(const json& entry) {
  const json& args = entry["pattern"];
  UrlPatternInput input = UrlPatternInit{};
  std::optional<std::string> base_url;
  UrlPatternOptions options;
  bool bad_overload = false;
  if (!args.empty()) {
    input = input_from_json(args[0]);
  }
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].is_string() && i == 1) {
      base_url = args[i].get<std::string>();
    } else if (args[i].is_object() && (i == args.size() - 1)) {
      options.ignore_case = args[i].value("ignoreCase", false);
    } else {
      bad_overload = true;
    }
  }
  Result<UrlPattern> made = bad_overload ? Result<UrlPattern>(make_error("no such constructor"))
                                         : make_url_pattern(input, base_url, options);
  if (entry.contains("expected_obj") && entry["expected_obj"] == "error") {
    if (made) {
      return "constructed, expected an error";
    }
    return std::nullopt;
  }
  if (!made) {
    return "construction failed: " + made.error();
  }
  const UrlPattern& pattern = made.value();
  for (std::size_t i = 0; i < kComponents.size(); ++i) {
    std::string expected;
    if (entry.contains("expected_obj") && entry["expected_obj"].contains(kComponents[i])) {
      expected = entry["expected_obj"][kComponents[i]].get<std::string>();
    } else {
      expected = default_expected_pattern(entry, i);
    }
    if (pattern_component(pattern, i) != expected) {
      return std::string(kComponents[i]) + " pattern is \"" + pattern_component(pattern, i) +
             "\", expected \"" + expected + "\"";
    }
  }
  if (!entry.contains("inputs")) {
    return std::nullopt;
  }
  const json& inputs = entry["inputs"];
  UrlPatternInput match_input = UrlPatternInit{};
  std::optional<std::string> match_base;
  if (!inputs.empty()) {
    match_input = input_from_json(inputs[0]);
  }
  if (inputs.size() > 1) {
    match_base = inputs[1].get<std::string>();
  }
  const Result<bool> tested = pattern.test(match_input, match_base);
  const Result<std::optional<UrlPatternResult>> executed = pattern.exec(match_input, match_base);
  const json& expected_match = entry["expected_match"];
  if (expected_match == "error") {
    if (tested || executed) {
      return "matched, expected an error";
    }
    return std::nullopt;
  }
  if (!tested || !executed) {
    return "match failed: " + (tested ? executed.error() : tested.error());
  }
  if (tested.value() != !expected_match.is_null()) {
    return std::string("test() gave ") + (tested.value() ? "true" : "false");
  }
  // The shortcut for an already parsed URL must agree with the general path.
  if (const auto* text = std::get_if<std::string>(&match_input); text != nullptr && !match_base) {
    if (Result<WebUrl> url = parse_web_url(*text); url && pattern.test(url.value()) != tested.value()) {
      return std::string("test() of the parsed URL gave ") + (tested.value() ? "false" : "true");
    }
  }
  if (expected_match.is_null()) {
    return executed.value() ? std::optional<std::string>("exec() matched") : std::nullopt;
  }
  if (!executed.value()) {
    return "exec() did not match";
  }
  const UrlPatternResult& result = *executed.value();
  const json& expected_inputs = expected_match.contains("inputs") ? expected_match["inputs"] : inputs;
  if (expected_inputs.size() != result.inputs.size()) {
    return "exec() gave " + std::to_string(result.inputs.size()) + " inputs";
  }
  for (std::size_t i = 0; i < result.inputs.size(); ++i) {
    if (input_from_json(expected_inputs[i]) != result.inputs[i]) {
      return "exec() input " + std::to_string(i) + " differs";
    }
  }
  for (std::size_t i = 0; i < kComponents.size(); ++i) {
    const std::string component = kComponents[i];
    std::string expected_input;
    std::map<std::string, std::optional<std::string>> expected_groups;
    if (expected_match.contains(component)) {
      expected_input = expected_match[component]["input"].get<std::string>();
      for (const auto& [name, value] : expected_match[component]["groups"].items()) {
        expected_groups[name] =
            value.is_null() ? std::nullopt : std::optional<std::string>(value.get<std::string>());
      }
    } else if (!listed(entry, "exactly_empty_components", component)) {
      expected_groups["0"] = "";
    }
    const UrlPatternComponentResult& actual = result_component(result, i);
    std::map<std::string, std::optional<std::string>> actual_groups(actual.groups.begin(),
                                                                    actual.groups.end());
    if (actual.input != expected_input) {
      return component + " input is \"" + actual.input + "\", expected \"" + expected_input + "\"";
    }
    if (actual_groups != expected_groups) {
      std::ostringstream text;
      text << component << " groups are {";
      for (const auto& [name, value] : actual_groups) {
        text << name << ": " << (value ? "\"" + *value + "\"" : "undefined") << ", ";
      }
      text << "}";
      return text.str();
    }
  }
  return std::nullopt;
}

// Absolute http and https constructor strings without regexp groups: the shape of this system's patterns.
bool is_origin_pattern_case(const json& entry) {
  const json& args = entry["pattern"];
  if (args.empty() || !args[0].is_string()) {
    return false;
  }
  const std::string text = args[0].get<std::string>();
  return (text.starts_with("https://") || text.starts_with("http://")) && text.find('(') == std::string::npos;
}

TEST(UrlPatternConformance, WebPlatformTestData) {
  const json data = testing::load_shared_json("wpt/urlpattern/urlpatterntestdata.json");
  std::size_t passed = 0;
  std::size_t origin_cases = 0;
  std::vector<std::string> failed;
  for (const json& entry : data) {
    const std::optional<std::string> difference = run_entry(entry);
    const bool origin_case = is_origin_pattern_case(entry);
    origin_cases += origin_case ? 1 : 0;
    if (!difference) {
      ++passed;
      continue;
    }
    const std::string line =
        entry["pattern"].dump() + " " + entry.value("inputs", json::array()).dump() + ": " + *difference;
    failed.push_back(line);
  }
  std::cout << "URL Pattern conformance: " << data.size() << " cases, " << passed << " passed, "
            << failed.size() << " failed; " << origin_cases << " absolute http(s) cases\n";
  for (const std::string& line : failed) {
    ADD_FAILURE() << line;
  }
}

}  // namespace
}  // namespace lintavel
