// URL patterns (the WHATWG URL Pattern standard): compiled once from a constructor string or an init
// record, then tested against URLs with their named groups.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.hpp"

namespace lintavel {

class WebUrl;

// The standard's URLPatternInit: every component optional, absent and empty being distinct.
struct UrlPatternInit {
  std::optional<std::string> protocol;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;
  std::optional<std::string> hash;
  std::optional<std::string> base_url;

  friend bool operator==(const UrlPatternInit&, const UrlPatternInit&) = default;
};

struct UrlPatternOptions {
  bool ignore_case = false;
};

// A constructor string or an init record: what patterns are made from and what they are tested against.
using UrlPatternInput = std::variant<std::string, UrlPatternInit>;

// One component of a match: the component's input and each group's capture, in group order
// (nullopt for a group whose optional part did not take part).
struct UrlPatternComponentResult {
  std::string input;
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

struct UrlPatternResult {
  std::vector<UrlPatternInput> inputs;
  UrlPatternComponentResult protocol;
  UrlPatternComponentResult username;
  UrlPatternComponentResult password;
  UrlPatternComponentResult hostname;
  UrlPatternComponentResult port;
  UrlPatternComponentResult pathname;
  UrlPatternComponentResult search;
  UrlPatternComponentResult hash;
};

// A compiled pattern. Immutable; copies share the compiled form and may be used from any thread.
class UrlPattern {
 public:
  // The normalised pattern string of each component.
  [[nodiscard]] const std::string& protocol() const;
  [[nodiscard]] const std::string& username() const;
  [[nodiscard]] const std::string& password() const;
  [[nodiscard]] const std::string& hostname() const;
  [[nodiscard]] const std::string& port() const;
  [[nodiscard]] const std::string& pathname() const;
  [[nodiscard]] const std::string& search() const;
  [[nodiscard]] const std::string& hash() const;
  // True when some component has a custom regular-expression group.
  [[nodiscard]] bool has_regexp_groups() const;

  // Whether `input` (a URL string, resolved against `base_url` if given, or an init record) matches.
  // Fails only for an init record together with a base URL; input that is no URL simply does not match.
  [[nodiscard]] Result<bool> test(const UrlPatternInput& input,
                                  std::optional<std::string_view> base_url = std::nullopt) const;
  // As `test`, with what each component's groups captured.
  [[nodiscard]] Result<std::optional<UrlPatternResult>> exec(
      const UrlPatternInput& input, std::optional<std::string_view> base_url = std::nullopt) const;
  // Whether an already parsed URL matches.
  [[nodiscard]] bool test(const WebUrl& url) const;

  struct Compiled;

 private:
  friend Result<UrlPattern> make_url_pattern(const UrlPatternInput&, std::optional<std::string_view>,
                                             UrlPatternOptions);
  explicit UrlPattern(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}

  std::shared_ptr<const Compiled> compiled_;
};

// The standard's constructor: a constructor string (needs a protocol or `base_url`) or an init record
// (takes its base URL from the record, never from `base_url`).
[[nodiscard]] Result<UrlPattern> make_url_pattern(const UrlPatternInput& input,
                                                  std::optional<std::string_view> base_url = std::nullopt,
                                                  UrlPatternOptions options = {});

// A page-origin pattern of the access policy from its text, e.g. "https://app.example/*": a constructor
// string where an absent or empty search or hash, and an absent, empty or "/" pathname, match anything.
[[nodiscard]] Result<UrlPattern> compile_url_pattern(std::string_view pattern_text);

// The standard's constructor-string parser: splits a constructor string into its component patterns.
[[nodiscard]] Result<UrlPatternInit> parse_url_pattern_constructor_string(std::string_view input);

}  // namespace lintavel
