/*
 * Compiles URL patterns and matches URLs against them. make_url_pattern turns a constructor string
 * or init record into an init, process_init fills gaps from a base URL, and compile_from_init sets
 * every still-absent component to "*" and compiles all eight components into one shared Compiled.
 * Protocol is compiled first because it decides how the pathname is encoded. exec and the input
 * form of test use match_values to get eight component texts, then run each component's matcher in
 * order. test(WebUrl) reads the parsed URL directly and runs only the precomputed parsed_checks.
 */
#include "base/urlpattern/url_pattern.hpp"

#include <array>
#include <charconv>

#include "base/url/web_url.hpp"
#include "base/urlpattern/canonicalize.hpp"
#include "base/urlpattern/component.hpp"
#include "base/urlpattern/pattern_parser.hpp"

namespace lintavel {

namespace {

using urlpattern::CompiledComponent;

// The order indexes every eight-slot array here: slots, url_components, parsed_component and the
// outputs in exec must all list components in this same order.
enum Component : std::size_t { kProtocol, kUsername, kPassword, kHostname, kPort, kPathname, kSearch, kHash };
constexpr std::size_t kComponentCount = 8;

// Whether an init record is processed to become a pattern or to be matched as a URL.
enum class InitType : std::uint8_t { pattern, url };

// Pointers into `init` in Component order, so loops can fill or read all eight components;
// base_url is not among them, and the pointers are valid only while `init` lives.
std::array<std::optional<std::string>*, kComponentCount> slots(UrlPatternInit& init) {
  return {&init.protocol, &init.username, &init.password, &init.hostname,
          &init.port,     &init.pathname, &init.search,   &init.hash};
}

// Pattern text taken from a base URL goes through escape_pattern_string; URL input keeps the
// base's text unchanged.
std::string process_base_url_string(std::string_view input, InitType type) {
  if (type != InitType::pattern) {
    return std::string(input);
  }
  return urlpattern::escape_pattern_string(input);
}

// "/" starts an absolute path for both kinds; a pattern also counts "\/" and "{/" as absolute,
// e.g. "{/}x" is absolute as a pattern but relative as a URL, and a one-character non-slash text
// never is.
bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) {
    return false;
  }
  if (input[0] == '/') {
    return true;
  }
  if (type == InitType::url || input.size() < 2) {
    return false;
  }
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// A pattern's pathname is kept as given. A URL's pathname uses the special-path canonicalizer when
// the protocol is empty or special, and the opaque one otherwise.
Result<std::string> process_pathname(std::string_view value, std::string_view protocol, InitType type) {
  if (type == InitType::pattern) {
    return std::string(value);
  }
  if (protocol.empty() || is_special_scheme(protocol)) {
    return urlpattern::canonicalize_pathname(value);
  }
  return urlpattern::canonicalize_opaque_pathname(value);
}

// The standard's "process a URLPatternInit"; `empty_defaults` starts every component as the empty text,
// as matching does.
Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type, bool empty_defaults) {
  // With empty_defaults every component starts as "" rather than absent, so matching never sees a
  // missing component.
  UrlPatternInit result;
  if (empty_defaults) {
    for (std::optional<std::string>* slot : slots(result)) {
      *slot = std::string();
    }
  }
  std::optional<WebUrl> base;
  if (init.base_url) {
    Result<WebUrl> parsed = parse_web_url(*init.base_url);
    if (!parsed) {
      return make_error("invalid URL pattern: bad base URL \"" + *init.base_url + "\"");
    }
    base = std::move(parsed).value();
    if (!init.protocol) {
      result.protocol = process_base_url_string(base->scheme(), type);
    }
    if (type != InitType::pattern && !init.protocol && !init.hostname && !init.port && !init.username) {
      result.username = process_base_url_string(base->username(), type);
    }
    if (type != InitType::pattern && !init.protocol && !init.hostname && !init.port && !init.username &&
        !init.password) {
      result.password = process_base_url_string(base->password(), type);
    }
    if (!init.protocol && !init.hostname) {
      result.hostname = process_base_url_string(base->hostname(), type);
    }
    if (!init.protocol && !init.hostname && !init.port) {
      result.port = base->port();
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname) {
      result.pathname = process_base_url_string(base->pathname(), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search) {
      result.search = process_base_url_string(base->query().value_or(""), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search && !init.hash) {
      result.hash = process_base_url_string(base->fragment().value_or(""), type);
    }
  }
  // A pattern keeps what it was given; a URL's components go through the URL parser.
  const auto process = [type](const std::optional<std::string>& given, std::optional<std::string>& slot,
                              const auto& canonicalize) -> Status {
    if (!given) {
      return ok_status();
    }
    if (type == InitType::pattern) {
      slot = *given;
      return ok_status();
    }
    Result<std::string> value = canonicalize(*given);
    if (!value) {
      return std::move(value).take_error();
    }
    slot = std::move(value).value();
    return ok_status();
  };
  // One trailing ':' is dropped before processing, so "https:" becomes "https".
  std::optional<std::string> protocol_given = init.protocol;
  if (protocol_given && protocol_given->ends_with(':')) {
    protocol_given->pop_back();
  }
  // The braced list evaluates all three calls left to right before any status is checked, so every
  // slot is written first and the first failure in this order is the one returned.
  for (Status status : {process(protocol_given, result.protocol, urlpattern::canonicalize_protocol),
                        process(init.username, result.username, urlpattern::canonicalize_username),
                        process(init.password, result.password, urlpattern::canonicalize_password)}) {
    if (!status) {
      return std::move(status).take_error();
    }
  }
  // Hostname, port and pathname canonicalization depend on this protocol, either given or
  // inherited, so it must be settled first; it is "" when there is none.
  const std::string protocol = result.protocol.value_or("");
  const auto hostname = [&](std::string_view value) {
    return urlpattern::canonicalize_hostname(value, protocol);
  };
  const auto port = [&](std::string_view value) { return urlpattern::canonicalize_port(value, protocol); };
  for (Status status :
       {process(init.hostname, result.hostname, hostname), process(init.port, result.port, port)}) {
    if (!status) {
      return std::move(status).take_error();
    }
  }
  // A relative pathname is joined to the base path up to and including its last '/'. For example,
  // base path "/a/b" and pathname "c" give "/a/c". When the base path has no '/', the pathname
  // stays as given.
  if (init.pathname) {
    std::string pathname = *init.pathname;
    if (base && !base->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
      // For a pattern the base path is escaped before joining, so its characters stay literal in
      // the joined pattern.
      const std::string base_path = process_base_url_string(base->pathname(), type);
      const std::size_t slash = base_path.rfind('/');
      if (slash != std::string::npos) {
        pathname = base_path.substr(0, slash + 1) + pathname;
      }
    }
    Result<std::string> processed = process_pathname(pathname, protocol, type);
    if (!processed) {
      return std::move(processed).take_error();
    }
    result.pathname = std::move(processed).value();
  }
  std::optional<std::string> search_given = init.search;
  if (search_given && search_given->starts_with('?')) {
    search_given->erase(0, 1);
  }
  std::optional<std::string> hash_given = init.hash;
  if (hash_given && hash_given->starts_with('#')) {
    hash_given->erase(0, 1);
  }
  for (Status status : {process(search_given, result.search, urlpattern::canonicalize_search),
                        process(hash_given, result.hash, urlpattern::canonicalize_hash)}) {
    if (!status) {
      return std::move(status).take_error();
    }
  }
  return result;
}

// Text starting with "[", or with "{[" or "\[" after an opening brace or escape, selects the IPv6
// hostname canonicalizer. "[::1]" qualifies; any text under two characters does not, even "[".
bool hostname_pattern_is_ipv6_address(std::string_view input) {
  if (input.size() < 2) {
    return false;
  }
  return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

// Gives one entry per group name, in group order. Group i's capture is input[begin, end) from
// spans[i] when that span matched; for example, span {7, 9} over "/books/42" gives "42". The
// capture is nullopt when the span did not match or spans is shorter than the group list.
UrlPatternComponentResult component_result(const CompiledComponent& component, std::string_view input,
                                           const std::vector<urlpattern::GroupSpan>& spans) {
  UrlPatternComponentResult result;
  result.input = std::string(input);
  for (std::size_t i = 0; i < component.group_names.size(); ++i) {
    std::optional<std::string> value;
    if (i < spans.size() && spans[i].matched) {
      value = std::string(input.substr(spans[i].begin, spans[i].end - spans[i].begin));
    }
    result.groups.emplace_back(component.group_names[i], std::move(value));
  }
  return result;
}

// One component of a parsed URL as a pattern sees it; the port is written into `port_digits`.
std::string_view parsed_component(const WebUrl& url, Component component, std::array<char, 8>& port_digits) {
  switch (component) {
    case kProtocol:
      return url.scheme();
    case kUsername:
      return url.username();
    case kPassword:
      return url.password();
    case kHostname:
      return url.hostname();
    case kPort: {
      // The decimal port is written into the caller's buffer, which fits 65535 with room to spare.
      // The returned view points into port_digits, so it is valid only until the buffer is reused
      // or destroyed. A URL without a port gives "".
      const std::optional<std::uint16_t> port = url.port_number();
      if (!port) return {};
      const auto written = std::to_chars(port_digits.data(), port_digits.data() + port_digits.size(), *port);
      return {port_digits.data(), static_cast<std::size_t>(written.ptr - port_digits.data())};
    }
    case kPathname:
      return url.pathname();
    case kSearch:
      return url.query() ? std::string_view(*url.query()) : std::string_view();
    case kHash:
      return url.fragment() ? std::string_view(*url.fragment()) : std::string_view();
  }
  return {};
}

}  // namespace

// Filled once by compile_from_init and afterwards only read, through shared_ptr<const Compiled>,
// by every copy of a UrlPattern.
struct UrlPattern::Compiled {
  Compiled() = default;
  // Never copied: `parsed_checks` views the texts of `components`.
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;

  std::array<CompiledComponent, kComponentCount> components;
  // Components whose pattern is a lone "*". It matches any text without a line terminator, and no
  // component of a parsed URL holds one (the parser drops newlines and escapes other controls and all
  // non-ASCII), so testing a parsed URL skips them.
  std::array<bool, kComponentCount> any_parsed{};
  // The other components, as `test(WebUrl)` checks them: the most telling first, each by its cheapest
  // form. The fixed texts view the matchers' own, which live as long as this.
  struct ParsedCheck {
    Component component = kProtocol;
    urlpattern::ComponentMatcher::LineFreeForm form = urlpattern::ComponentMatcher::LineFreeForm::general;
    std::string_view text;
  };
  // Only the first parsed_check_count entries are used, and in this order; each component that is
  // not a lone "*" takes one entry, so there are at most eight.
  std::array<ParsedCheck, kComponentCount> parsed_checks{};
  std::size_t parsed_check_count = 0;
};

namespace {

Result<std::shared_ptr<const UrlPattern::Compiled>> compile_from_init(const UrlPatternInit& init,
                                                                      UrlPatternOptions options) {
  // Pattern processing runs without empty defaults, so components neither given nor inherited stay
  // absent here and then become "*".
  Result<UrlPatternInit> processed_result = process_init(init, InitType::pattern, false);
  if (!processed_result) {
    return std::move(processed_result).take_error();
  }
  UrlPatternInit processed = std::move(processed_result).value();
  for (std::optional<std::string>* slot : slots(processed)) {
    if (!*slot) {
      *slot = "*";
    }
  }
  // A special scheme's default port is written as "", so protocol "https" with port "443" compiles
  // the port as "", matching how a parsed URL omits that port.
  if (is_special_scheme(*processed.protocol)) {
    const std::optional<std::uint16_t> default_port = default_port_for_scheme(*processed.protocol);
    if (default_port && *processed.port == std::to_string(*default_port)) {
      processed.port = "";
    }
  }
  auto compiled = std::make_shared<UrlPattern::Compiled>();
  auto& components = compiled->components;
  const urlpattern::PatternOptions defaults = urlpattern::default_pattern_options();
  // `input` refers to strings in `processed`, which outlives both compile loops.
  struct Step {
    Component component;
    const std::string& input;
    urlpattern::EncodingCallback encode;
    urlpattern::PatternOptions options;
  };
  const bool ipv6 = hostname_pattern_is_ipv6_address(*processed.hostname);
  // These five compile before pathname, search and hash because the pathname's options depend on
  // the compiled protocol component. They always use default options, whatever ignore_case says.
  const Step leading_steps[] = {
      {kProtocol, *processed.protocol, urlpattern::canonicalize_protocol, defaults},
      {kUsername, *processed.username, urlpattern::canonicalize_username, defaults},
      {kPassword, *processed.password, urlpattern::canonicalize_password, defaults},
      {kHostname, *processed.hostname,
       ipv6 ? urlpattern::EncodingCallback(urlpattern::canonicalize_ipv6_hostname)
            : urlpattern::EncodingCallback(
                  [](std::string_view value) { return urlpattern::canonicalize_hostname(value); }),
       urlpattern::hostname_pattern_options()},
      {kPort, *processed.port, [](std::string_view value) { return urlpattern::canonicalize_port(value); },
       defaults},
  };
  for (const Step& step : leading_steps) {
    Result<CompiledComponent> component =
        urlpattern::compile_component(step.input, step.encode, step.options);
    if (!component) {
      return std::move(component).take_error();
    }
    components[step.component] = std::move(component).value();
  }
  // ignore_case affects only the pathname, search and hash.
  urlpattern::PatternOptions compile_options = defaults;
  compile_options.ignore_case = options.ignore_case;
  urlpattern::PatternOptions path_options = compile_options;
  urlpattern::EncodingCallback path_encode = urlpattern::canonicalize_opaque_pathname;
  // When the protocol pattern can match a special scheme, the pathname uses pathname pattern
  // options and the special-path canonicalizer. Otherwise it is compiled as an opaque path with
  // the general options.
  if (urlpattern::protocol_component_matches_special_scheme(components[kProtocol])) {
    path_options = urlpattern::pathname_pattern_options();
    path_options.ignore_case = options.ignore_case;
    path_encode = urlpattern::canonicalize_pathname;
  }
  const Step trailing_steps[] = {
      {kPathname, *processed.pathname, path_encode, path_options},
      {kSearch, *processed.search, urlpattern::canonicalize_search, compile_options},
      {kHash, *processed.hash, urlpattern::canonicalize_hash, compile_options},
  };
  for (const Step& step : trailing_steps) {
    Result<CompiledComponent> component =
        urlpattern::compile_component(step.input, step.encode, step.options);
    if (!component) {
      return std::move(component).take_error();
    }
    components[step.component] = std::move(component).value();
  }
  for (std::size_t i = 0; i < kComponentCount; ++i) {
    compiled->any_parsed[i] = components[i].pattern_string == "*";
  }
  // Checks are ordered protocol, hostname, port and pathname first, then the rest, so test(WebUrl)
  // can stop at the first failing component. Each check keeps the matcher's cheapest line-free
  // form and its fixed text.
  for (Component component : {kProtocol, kHostname, kPort, kPathname, kUsername, kPassword, kSearch, kHash}) {
    if (compiled->any_parsed[component]) continue;
    const urlpattern::ComponentMatcher& matcher = components[component].matcher;
    compiled->parsed_checks[compiled->parsed_check_count++] = {component, matcher.line_free_form(),
                                                               matcher.fixed_text()};
  }
  return std::shared_ptr<const UrlPattern::Compiled>(std::move(compiled));
}

}  // namespace

Result<UrlPattern> make_url_pattern(const UrlPatternInput& input, std::optional<std::string_view> base_url,
                                    UrlPatternOptions options) {
  UrlPatternInit init;
  if (const std::string* text = std::get_if<std::string>(&input)) {
    Result<UrlPatternInit> parsed = parse_url_pattern_constructor_string(*text);
    if (!parsed) {
      return std::move(parsed).take_error();
    }
    init = std::move(parsed).value();
    if (!base_url && !init.protocol) {
      return make_error("invalid URL pattern: \"" + *text + "\" is relative and has no base URL");
    }
    if (base_url) {
      init.base_url = std::string(*base_url);
    }
  } else {
    if (base_url) {
      return make_error("invalid URL pattern: a base URL goes inside the init record");
    }
    init = std::get<UrlPatternInit>(input);
  }
  Result<std::shared_ptr<const UrlPattern::Compiled>> compiled = compile_from_init(init, options);
  if (!compiled) {
    return std::move(compiled).take_error();
  }
  return UrlPattern(std::move(compiled).value());
}

Result<UrlPattern> compile_url_pattern(std::string_view pattern_text) {
  Result<UrlPatternInit> parsed = parse_url_pattern_constructor_string(pattern_text);
  if (!parsed) {
    return std::move(parsed).take_error();
  }
  UrlPatternInit init = std::move(parsed).value();
  if (!init.protocol) {
    return make_error("invalid URL pattern: \"" + std::string(pattern_text) + "\" has no protocol");
  }
  // An origin pattern names where pages come from: what it leaves out of the path, query or fragment is open.
  if (!init.search || init.search->empty()) {
    init.search = "*";
  }
  if (!init.hash || init.hash->empty()) {
    init.hash = "*";
  }
  if (!init.pathname || init.pathname->empty() || *init.pathname == "/") {
    init.pathname = "*";
  }
  return make_url_pattern(init);
}

// Each accessor returns the compiled component's pattern string, which lives as long as the shared
// compiled state.
const std::string& UrlPattern::protocol() const {
  return compiled_->components[kProtocol].pattern_string;
}
const std::string& UrlPattern::username() const {
  return compiled_->components[kUsername].pattern_string;
}
const std::string& UrlPattern::password() const {
  return compiled_->components[kPassword].pattern_string;
}
const std::string& UrlPattern::hostname() const {
  return compiled_->components[kHostname].pattern_string;
}
const std::string& UrlPattern::port() const {
  return compiled_->components[kPort].pattern_string;
}
const std::string& UrlPattern::pathname() const {
  return compiled_->components[kPathname].pattern_string;
}
const std::string& UrlPattern::search() const {
  return compiled_->components[kSearch].pattern_string;
}
const std::string& UrlPattern::hash() const {
  return compiled_->components[kHash].pattern_string;
}

// True when at least one of the eight components reports a custom regular-expression group.
bool UrlPattern::has_regexp_groups() const {
  for (const CompiledComponent& component : compiled_->components) {
    if (component.has_regexp_groups) {
      return true;
    }
  }
  return false;
}

namespace {

// The eight component texts a URL is matched with.
std::array<std::string, kComponentCount> url_components(const WebUrl& url) {
  // An absent query or fragment reads as "", the same text as an empty one.
  return {url.scheme(), url.username(), url.password(),           url.hostname(),
          url.port(),   url.pathname(), url.query().value_or(""), url.fragment().value_or("")};
}

}  // namespace

namespace {

// The component texts of `input`, as matching sees them; nothing when the input is no URL.
Result<std::optional<std::array<std::string, kComponentCount>>> match_values(
    const UrlPatternInput& input, std::optional<std::string_view> base_url) {
  using Values = std::optional<std::array<std::string, kComponentCount>>;
  // Only an init record combined with base_url is an error. Every failure to form a URL returns no
  // values instead, so the input just does not match.
  if (const UrlPatternInit* init = std::get_if<UrlPatternInit>(&input)) {
    if (base_url) {
      return make_error("invalid URL pattern input: a base URL goes inside the init record");
    }
    // URL processing with empty defaults makes components the record leaves out "" rather than
    // wildcards, and a component that fails canonicalization means no match.
    Result<UrlPatternInit> processed = process_init(*init, InitType::url, true);
    if (!processed) {
      return Values();
    }
    std::array<std::string, kComponentCount> values;
    std::size_t i = 0;
    // Every slot is set because of empty_defaults, so each can be dereferenced and moved out.
    for (std::optional<std::string>* slot : slots(processed.value())) {
      values[i++] = std::move(**slot);
    }
    return Values(std::move(values));
  }
  std::optional<WebUrl> base;
  if (base_url) {
    Result<WebUrl> parsed_base = parse_web_url(*base_url);
    if (!parsed_base) {
      return Values();
    }
    base = std::move(parsed_base).value();
  }
  Result<WebUrl> url = parse_web_url(std::get<std::string>(input), base ? &*base : nullptr);
  if (!url) {
    return Values();
  }
  return Values(url_components(url.value()));
}

}  // namespace

// `inputs` records the input, and also the base URL when the input is a string. `spans` is reused
// for every component, so each capture is copied out by component_result before the next match
// overwrites it. The first failing component discards the partial result and returns nullopt.
Result<std::optional<UrlPatternResult>> UrlPattern::exec(const UrlPatternInput& input,
                                                         std::optional<std::string_view> base_url) const {
  Result<std::optional<std::array<std::string, kComponentCount>>> values = match_values(input, base_url);
  if (!values) {
    return std::move(values).take_error();
  }
  if (!values.value()) {
    return std::optional<UrlPatternResult>();
  }
  UrlPatternResult result;
  result.inputs.push_back(input);
  if (base_url && std::holds_alternative<std::string>(input)) {
    result.inputs.emplace_back(std::string(*base_url));
  }
  UrlPatternComponentResult* outputs[] = {&result.protocol, &result.username, &result.password,
                                          &result.hostname, &result.port,     &result.pathname,
                                          &result.search,   &result.hash};
  std::vector<urlpattern::GroupSpan> spans;
  for (std::size_t i = 0; i < kComponentCount; ++i) {
    const CompiledComponent& component = compiled_->components[i];
    const std::string& value = (*values.value())[i];
    if (!component.matcher.match(value, &spans)) {
      return std::optional<UrlPatternResult>();
    }
    *outputs[i] = component_result(component, value, spans);
  }
  return std::optional<UrlPatternResult>(std::move(result));
}

// Works like exec but keeps no captures, stopping at the first component that fails.
Result<bool> UrlPattern::test(const UrlPatternInput& input, std::optional<std::string_view> base_url) const {
  Result<std::optional<std::array<std::string, kComponentCount>>> values = match_values(input, base_url);
  if (!values) {
    return std::move(values).take_error();
  }
  if (!values.value()) {
    return false;
  }
  for (std::size_t i = 0; i < kComponentCount; ++i) {
    if (!compiled_->components[i].matcher.match((*values.value())[i], nullptr)) {
      return false;
    }
  }
  return true;
}

// No canonicalization runs: only components that are not a lone "*" are checked, in the stored
// order. exact needs equal text, prefix needs text starting with the fixed text, and general runs
// the full matcher. One port_digits buffer serves the port check.
bool UrlPattern::test(const WebUrl& url) const {
  using Form = urlpattern::ComponentMatcher::LineFreeForm;
  std::array<char, 8> port_digits{};
  for (std::size_t i = 0; i < compiled_->parsed_check_count; ++i) {
    const Compiled::ParsedCheck& check = compiled_->parsed_checks[i];
    const std::string_view text = parsed_component(url, check.component, port_digits);
    switch (check.form) {
      case Form::exact:
        if (text != check.text) return false;
        break;
      case Form::prefix:
        if (!text.starts_with(check.text)) return false;
        break;
      case Form::general:
        if (!compiled_->components[check.component].matcher.match(text, nullptr)) return false;
        break;
    }
  }
  return true;
}

}  // namespace lintavel
