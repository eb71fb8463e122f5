#include "base/urlpattern/ecmascript_regexp.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "base/urlpattern/unicode_property.hpp"
#include "base/urlpattern/unicode_property_names.hpp"
#include "base/utf8/utf8.hpp"

namespace lintavel::urlpattern {

namespace {

// PCRE2 repeats at most this often; a larger count in a quantifier is refused.
constexpr std::uint64_t kMaxRepeat = 65535;
constexpr char32_t kMaxCodePoint = 0x10FFFF;
// The longest PCRE2 source a translation may produce; text made while parsing counts against it too, so a
// pattern of many large escapes is refused before it takes much time or memory.
constexpr std::size_t kMaxTranslatedSize = 256 * 1024;
// How deep groups and classes may nest: the parser recurses once per level, and PCRE2 refuses deeper
// parentheses anyway.
constexpr std::size_t kMaxNesting = 250;
// A repeat of one token that may take more than this many is metered: its scans are counted as work.
constexpr std::uint64_t kUnmeteredRepeat = 8;

// JavaScript's \s: White_Space plus the byte order mark.
constexpr std::string_view kSpaceItems =
    "\\x{9}-\\x{d}\\x{20}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}"
    "\\x{feff}";
constexpr std::string_view kWordItems = "A-Za-z0-9_";
constexpr std::string_view kDigitItems = "0-9";
// "." leaves out the line terminators.
constexpr std::string_view kDotMatcher = "[^\\x{a}\\x{d}\\x{2028}\\x{2029}]";
constexpr std::string_view kAnyMatcher = "[\\x{0}-\\x{10ffff}]";

[[nodiscard]] std::string hex_code_point(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%x}", static_cast<unsigned>(c));
  return buffer;
}

[[nodiscard]] bool is_syntax_character(char32_t c) {
  return std::u32string_view(U"^$\\.*+?()[]{}|").find(c) != std::u32string_view::npos;
}

[[nodiscard]] bool is_ascii_letter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

[[nodiscard]] bool is_digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

[[nodiscard]] std::optional<unsigned> hex_value(char32_t c) {
  if (is_digit(c)) {
    return static_cast<unsigned>(c - U'0');
  }
  if (c >= U'a' && c <= U'f') {
    return static_cast<unsigned>(c - U'a' + 10);
  }
  if (c >= U'A' && c <= U'F') {
    return static_cast<unsigned>(c - U'A' + 10);
  }
  return std::nullopt;
}

[[nodiscard]] bool is_surrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

// A lone surrogate (written as an escape) never occurs in UTF-8 text, and PCRE2 takes none in a pattern:
// as an atom it matches nothing, in a class it adds nothing.
[[nodiscard]] std::string atom_code_point(char32_t c) {
  return is_surrogate(c) ? std::string("(?!)") : hex_code_point(c);
}

[[nodiscard]] std::string class_range(char32_t first, char32_t last) {
  if (is_surrogate(first)) {
    first = 0xE000;
  }
  if (is_surrogate(last)) {
    last = 0xD7FF;
  }
  if (first > last) {
    return {};
  }
  return first == last ? hex_code_point(first) : hex_code_point(first) + "-" + hex_code_point(last);
}

// Alternatives matching each of `strings` (sorted, distinct, from `begin` to `end`, alike in their first
// `depth` code points), as a tree on their common beginnings. A longer string comes before any of its
// prefixes, as the language tries the strings of a class longest first.
[[nodiscard]] std::string string_tree(const std::vector<std::u32string>& strings, std::size_t begin,
                                      std::size_t end, std::size_t depth) {
  std::vector<std::string> alternatives;
  bool ends_here = false;
  std::size_t i = begin;
  if (i < end && strings[i].size() == depth) {
    ends_here = true;
    ++i;
  }
  while (i < end) {
    const char32_t c = strings[i][depth];
    std::size_t j = i;
    while (j < end && strings[j][depth] == c) {
      ++j;
    }
    alternatives.push_back(hex_code_point(c) + string_tree(strings, i, j, depth + 1));
    i = j;
  }
  if (alternatives.empty()) {
    return {};
  }
  if (ends_here) {
    alternatives.emplace_back();
  }
  if (alternatives.size() == 1) {
    return alternatives.front();
  }
  std::string tree = "(?:";
  for (std::size_t k = 0; k < alternatives.size(); ++k) {
    tree += (k > 0 ? "|" : "") + alternatives[k];
  }
  return tree + ")";
}

// A set of code points, written either as the inside of a PCRE2 class ("items") or as a PCRE2 expression
// that consumes exactly one code point ("matcher"), and the strings of two or more code points a class of
// the Unicode sets mode may hold besides.
struct CodePointSet {
  std::string items;
  std::string matcher;
  bool is_items = true;
  // Sorted and distinct.
  std::vector<std::u32string> strings;
  // What the language reads from the syntax alone: a negated class must not be able to hold strings.
  bool may_contain_strings = false;

  // The code points only.
  [[nodiscard]] std::string as_matcher() const {
    if (!is_items) {
      return matcher;
    }
    return items.empty() ? std::string("(?!)") : "[" + items + "]";
  }
  // The strings, longest first, then the code points.
  [[nodiscard]] std::string as_matcher_with_strings() const {
    if (strings.empty()) {
      return as_matcher();
    }
    // The lookahead spares the tree at positions no string can start from.
    std::string first_items;
    for (std::size_t i = 0; i < strings.size(); ++i) {
      if (i == 0 || strings[i].front() != strings[i - 1].front()) {
        first_items += hex_code_point(strings[i].front());
      }
    }
    std::string tree = "(?=[" + first_items + "])" + string_tree(strings, 0, strings.size(), 0);
    if (is_items && items.empty()) {
      return "(?:" + tree + ")";
    }
    return "(?:" + tree + "|" + as_matcher() + ")";
  }
  static CodePointSet of_items(std::string items) {
    return CodePointSet{std::move(items), {}, true, {}, false};
  }
  static CodePointSet of_matcher(std::string matcher) {
    return CodePointSet{{}, std::move(matcher), false, {}, false};
  }
};

struct Node {
  enum class Kind : std::uint8_t {
    one_code_point,  // `text` consumes exactly one code point (or one string of a class)
    assertion,       // `text` is a zero-width PCRE2 assertion
    lookaround,      // `text` is the opener, e.g. "(?="
    group,           // capturing when `group` >= 0
    backreference,   // to ECMAScript group `group`
    quantified,
    sequence,
    alternation,
  };
  Kind kind = Kind::sequence;
  std::string text;
  std::vector<Node> children;
  int group = -1;
  std::uint64_t min = 0;
  std::uint64_t max = 0;
  bool unbounded = false;
  bool lazy = false;
};

[[nodiscard]] Node make_node(Node::Kind kind, std::string text = {}) {
  Node node;
  node.kind = kind;
  node.text = std::move(text);
  return node;
}

[[nodiscard]] Node make_backreference(int group) {
  Node node = make_node(Node::Kind::backreference);
  node.group = group;
  return node;
}

[[nodiscard]] bool has_capturing_group(const Node& node) {
  if (node.kind == Node::Kind::group && node.group >= 0) {
    return true;
  }
  return std::any_of(node.children.begin(), node.children.end(), has_capturing_group);
}

[[nodiscard]] bool can_match_empty(const Node& node) {
  switch (node.kind) {
    case Node::Kind::one_code_point:
      return false;
    case Node::Kind::assertion:
    case Node::Kind::lookaround:
    case Node::Kind::backreference:
      return true;
    case Node::Kind::group:
      return can_match_empty(node.children.front());
    case Node::Kind::quantified:
      return node.min == 0 || can_match_empty(node.children.front());
    case Node::Kind::sequence:
      return std::all_of(node.children.begin(), node.children.end(), can_match_empty);
    case Node::Kind::alternation:
      return std::any_of(node.children.begin(), node.children.end(), can_match_empty);
  }
  return true;
}

class Parser {
 public:
  Parser(std::u32string source, bool ignore_case) : source_(std::move(source)), ignore_case_(ignore_case) {}

  // What a valid expression would count; an invalid one is refused when it is translated.
  std::size_t capturing_group_count() {
    (void)collect_groups();
    return group_names_.size();
  }

  Result<TranslatedRegexp> run() {
    if (Status status = collect_groups(); !status) {
      return std::move(status).take_error();
    }
    Result<Node> root = disjunction();
    if (!root) {
      return std::move(root).take_error();
    }
    if (pos_ < source_.size()) {
      return fail(source_[pos_] == U')' ? "unmatched \")\"" : "unexpected character");
    }
    TranslatedRegexp result;
    result.group_numbers.assign(group_names_.size(), 0);
    result.iteration_marks.assign(group_names_.size(), {});
    result.may_open_iteration.assign(group_names_.size(), {});
    groups_without_iteration_.assign(group_names_.size(), false);
    // The first pass numbers the PCRE2 groups (extra ones are added for empty checks), the second writes
    // back-references with those numbers.
    std::size_t counter = 0;
    std::string ignored;
    emit(root.value(), ignored, result, counter);
    counter = 0;
    emit(root.value(), result.source, result, counter);
    if (too_large_ || result.source.size() > kMaxTranslatedSize) {
      return fail("expression too large once translated");
    }
    if (unsupported_reference_) {
      return fail("back-reference to a group in a lookaround within a repeat is not supported");
    }
    return result;
  }

 private:
  [[nodiscard]] Error fail(std::string_view what) const {
    return make_error("invalid regular expression: " + std::string(what) + " at index " +
                      std::to_string(pos_));
  }

  // Counts one level of nesting for as long as it lives.
  class NestingGuard {
   public:
    explicit NestingGuard(Parser& parser) : parser_(parser) { ++parser_.nesting_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    ~NestingGuard() { --parser_.nesting_; }

   private:
    Parser& parser_;
  };

  // Counts text made while parsing; false once it is more than any translation may hold.
  [[nodiscard]] bool within_size(std::size_t made) {
    produced_ += made;
    return produced_ <= kMaxTranslatedSize;
  }

  [[nodiscard]] bool at(char32_t c) const { return pos_ < source_.size() && source_[pos_] == c; }
  [[nodiscard]] bool at(std::u32string_view text) const {
    return std::u32string_view(source_).substr(pos_).starts_with(text);
  }
  [[nodiscard]] char32_t peek(std::size_t ahead = 0) const {
    return pos_ + ahead < source_.size() ? source_[pos_ + ahead] : 0;
  }
  bool eat(char32_t c) {
    if (at(c)) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Every capturing group with its name (empty when unnamed), in order, so back-references may point
  // forward and their numbers can be checked.
  Status collect_groups() {
    std::size_t class_depth = 0;
    for (pos_ = 0; pos_ < source_.size(); ++pos_) {
      const char32_t c = source_[pos_];
      if (c == U'\\') {
        ++pos_;
      } else if (c == U'[') {
        ++class_depth;
      } else if (c == U']' && class_depth > 0) {
        --class_depth;
      } else if (c == U'(' && class_depth == 0) {
        if (peek(1) != U'?') {
          group_names_.emplace_back();
        } else if (peek(2) == U'<' && peek(3) != U'=' && peek(3) != U'!') {
          pos_ += 3;
          Result<std::u32string> name = group_name();
          if (!name) {
            return std::move(name).take_error();
          }
          if (std::find(group_names_.begin(), group_names_.end(), name.value()) != group_names_.end()) {
            return fail("duplicate group name");
          }
          group_names_.push_back(std::move(name).value());
          --pos_;
        }
      }
    }
    pos_ = 0;
    return ok_status();
  }

  // A group name after "<", up to and including ">".
  Result<std::u32string> group_name() {
    std::u32string name;
    while (true) {
      if (pos_ >= source_.size()) {
        return fail("unterminated group name");
      }
      char32_t c = source_[pos_++];
      if (c == U'>') {
        break;
      }
      if (c == U'\\') {
        if (!eat(U'u')) {
          return fail("invalid escape in group name");
        }
        Result<char32_t> escaped = unicode_escape();
        if (!escaped) {
          return std::move(escaped).take_error();
        }
        c = escaped.value();
      }
      const bool first = name.empty();
      const bool valid = c == U'$' || c == U'_' ||
                         (first ? u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START) != 0
                                : (c == 0x200C || c == 0x200D ||
                                   u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE) != 0));
      if (!valid) {
        return fail("invalid group name");
      }
      name.push_back(c);
    }
    if (name.empty()) {
      return fail("empty group name");
    }
    return name;
  }

  // After "\u": four hex digits (a surrogate pair written as two escapes is one code point) or "{hex}".
  Result<char32_t> unicode_escape() {
    if (eat(U'{')) {
      std::uint32_t value = 0;
      std::size_t digits = 0;
      while (const std::optional<unsigned> digit = hex_value(peek())) {
        value = value * 16 + *digit;
        ++digits;
        ++pos_;
        if (value > kMaxCodePoint) {
          return fail("code point out of range");
        }
      }
      if (digits == 0 || !eat(U'}')) {
        return fail("invalid Unicode escape");
      }
      return static_cast<char32_t>(value);
    }
    const auto four = [&]() -> std::optional<char32_t> {
      char32_t value = 0;
      for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<unsigned> digit = hex_value(peek(i));
        if (!digit) {
          return std::nullopt;
        }
        value = value * 16 + *digit;
      }
      pos_ += 4;
      return value;
    };
    const std::optional<char32_t> value = four();
    if (!value) {
      return fail("invalid Unicode escape");
    }
    if (*value >= 0xD800 && *value <= 0xDBFF && at(U"\\u")) {
      const std::size_t saved = pos_;
      pos_ += 2;
      if (const std::optional<char32_t> low = four(); low && *low >= 0xDC00 && *low <= 0xDFFF) {
        return static_cast<char32_t>(0x10000 + ((*value - 0xD800) << 10U) + (*low - 0xDC00));
      }
      pos_ = saved;
    }
    return *value;
  }

  Result<Node> disjunction() {
    Node alternation = make_node(Node::Kind::alternation);
    while (true) {
      Result<Node> alternative = sequence();
      if (!alternative) {
        return alternative;
      }
      alternation.children.push_back(std::move(alternative).value());
      if (!eat(U'|')) {
        break;
      }
    }
    if (alternation.children.size() == 1) {
      return std::move(alternation.children.front());
    }
    return alternation;
  }

  Result<Node> sequence() {
    Node node = make_node(Node::Kind::sequence);
    while (pos_ < source_.size() && !at(U'|') && !at(U')')) {
      Result<Node> term_node = term();
      if (!term_node) {
        return term_node;
      }
      node.children.push_back(std::move(term_node).value());
    }
    return node;
  }

  [[nodiscard]] bool at_quantifier() const { return at(U'*') || at(U'+') || at(U'?') || at(U'{'); }

  Result<Node> term() {
    const char32_t c = peek();
    bool quantifiable = true;
    Node atom;
    if (c == U'^' || c == U'$') {
      ++pos_;
      atom = make_node(Node::Kind::assertion, c == U'^' ? "\\A" : "\\z");
      quantifiable = false;
    } else if (at(U"\\b") || at(U"\\B")) {
      atom = make_node(Node::Kind::assertion, word_boundary(peek(1) == U'b'));
      pos_ += 2;
      quantifiable = false;
    } else if (c == U'(') {
      Result<Node> group_node = group(quantifiable);
      if (!group_node) {
        return group_node;
      }
      atom = std::move(group_node).value();
    } else if (c == U'[') {
      ++pos_;
      Result<CodePointSet> set = character_class();
      if (!set) {
        return std::move(set).take_error();
      }
      atom = make_node(Node::Kind::one_code_point, set.value().as_matcher_with_strings());
    } else if (c == U'.') {
      ++pos_;
      atom = make_node(Node::Kind::one_code_point, std::string(kDotMatcher));
    } else if (c == U'\\') {
      ++pos_;
      Result<Node> escape = atom_escape();
      if (!escape) {
        return escape;
      }
      atom = std::move(escape).value();
    } else if (c == U'*' || c == U'+' || c == U'?') {
      return fail("nothing to repeat");
    } else if (c == U'{' || c == U'}' || c == U']') {
      return fail("lone quantifier bracket or \"]\"");
    } else {
      ++pos_;
      atom = make_node(Node::Kind::one_code_point, hex_code_point(c));
    }
    if (!within_size(atom.text.size())) {
      return fail("expression too large once translated");
    }
    if (!at_quantifier()) {
      return atom;
    }
    if (!quantifiable) {
      return fail("nothing to repeat");
    }
    Node node = make_node(Node::Kind::quantified);
    if (eat(U'*')) {
      node.unbounded = true;
    } else if (eat(U'+')) {
      node.min = 1;
      node.unbounded = true;
    } else if (eat(U'?')) {
      node.max = 1;
    } else {
      ++pos_;
      const std::optional<std::uint64_t> min = number();
      if (!min) {
        return fail("incomplete quantifier");
      }
      node.min = *min;
      node.max = *min;
      if (eat(U',')) {
        if (at(U'}')) {
          node.unbounded = true;
        } else if (const std::optional<std::uint64_t> max = number()) {
          node.max = *max;
        } else {
          return fail("incomplete quantifier");
        }
      }
      if (!eat(U'}')) {
        return fail("incomplete quantifier");
      }
      if (!node.unbounded && node.max < node.min) {
        return fail("numbers out of order in quantifier");
      }
      if (node.min > kMaxRepeat || (!node.unbounded && node.max > kMaxRepeat)) {
        return fail("repetition count too large");
      }
    }
    node.lazy = eat(U'?');
    if (at_quantifier()) {
      return fail("nothing to repeat");
    }
    node.children.push_back(std::move(atom));
    return node;
  }

  // Ignoring case, the language's word characters include those whose case folds to one (U+017F, U+212A),
  // which a caseless class of the ASCII ones matches but PCRE2's \b, ASCII only, does not see.
  [[nodiscard]] std::string word_boundary(bool boundary) const {
    if (!ignore_case_) {
      return boundary ? "\\b" : "\\B";
    }
    const std::string word = "[" + std::string(kWordItems) + "]";
    if (boundary) {
      return "(?:(?<=" + word + ")(?!" + word + ")|(?<!" + word + ")(?=" + word + "))";
    }
    return "(?:(?<=" + word + ")(?=" + word + ")|(?<!" + word + ")(?!" + word + "))";
  }

  // Decimal digits; past kMaxRepeat the value stays just above it, so no count overflows.
  std::optional<std::uint64_t> number() {
    if (!is_digit(peek())) {
      return std::nullopt;
    }
    std::uint64_t value = 0;
    while (is_digit(peek())) {
      value = std::min<std::uint64_t>(value * 10 + (source_[pos_++] - U'0'), kMaxRepeat + 1);
    }
    return value;
  }

  Result<Node> group(bool& quantifiable) {
    const NestingGuard guard(*this);
    if (nesting_ > kMaxNesting) {
      return fail("groups or classes too deeply nested");
    }
    ++pos_;
    Node node = make_node(Node::Kind::group);
    if (at(U"?=") || at(U"?!") || at(U"?<=") || at(U"?<!")) {
      const bool behind = peek(1) == U'<';
      const char32_t kind = behind ? peek(2) : peek(1);
      node.kind = Node::Kind::lookaround;
      node.text = std::string(behind ? "(?<" : "(?") + (kind == U'=' ? "=" : "!");
      pos_ += behind ? 3 : 2;
      quantifiable = false;
    } else if (at(U"?:")) {
      pos_ += 2;
    } else if (at(U"?<")) {
      pos_ += 2;
      Result<std::u32string> name = group_name();
      if (!name) {
        return std::move(name).take_error();
      }
      node.group = next_group_++;
    } else if (at(U'?')) {
      return fail("invalid or unsupported group");
    } else {
      node.group = next_group_++;
    }
    Result<Node> inner = disjunction();
    if (!inner) {
      return inner;
    }
    if (!eat(U')')) {
      return fail("unterminated group");
    }
    node.children.push_back(std::move(inner).value());
    return node;
  }

  Result<Node> atom_escape() {
    if (pos_ >= source_.size()) {
      return fail("\"\\\" at end of pattern");
    }
    const char32_t c = peek();
    if (c >= U'1' && c <= U'9') {
      std::uint64_t number = 0;
      while (is_digit(peek())) {
        number = std::min<std::uint64_t>(number * 10 + (source_[pos_++] - U'0'), group_names_.size() + 1);
      }
      if (number > group_names_.size()) {
        return fail("back-reference to a group that does not exist");
      }
      return make_backreference(static_cast<int>(number - 1));
    }
    if (c == U'k') {
      ++pos_;
      if (!eat(U'<')) {
        return fail("invalid named reference");
      }
      Result<std::u32string> name = group_name();
      if (!name) {
        return std::move(name).take_error();
      }
      const auto found = std::find(group_names_.begin(), group_names_.end(), name.value());
      if (found == group_names_.end()) {
        return fail("reference to a group name that does not exist");
      }
      return make_backreference(static_cast<int>(found - group_names_.begin()));
    }
    if (std::optional<Result<CodePointSet>> set = class_escape()) {
      if (!*set) {
        return std::move(*set).take_error();
      }
      return make_node(Node::Kind::one_code_point, set->value().as_matcher_with_strings());
    }
    Result<char32_t> character = character_escape(false);
    if (!character) {
      return std::move(character).take_error();
    }
    return make_node(Node::Kind::one_code_point, atom_code_point(character.value()));
  }

  // \d \D \s \S \w \W \p{..} \P{..} after the "\"; nothing when the escape is another one.
  std::optional<Result<CodePointSet>> class_escape() {
    const char32_t c = peek();
    switch (c) {
      case U'd':
        ++pos_;
        return CodePointSet::of_items(std::string(kDigitItems));
      case U'D':
        ++pos_;
        return CodePointSet::of_matcher("[^" + std::string(kDigitItems) + "]");
      case U'w':
        ++pos_;
        return CodePointSet::of_items(std::string(kWordItems));
      case U'W':
        ++pos_;
        return CodePointSet::of_matcher("[^" + std::string(kWordItems) + "]");
      case U's':
        ++pos_;
        return CodePointSet::of_items(std::string(kSpaceItems));
      case U'S':
        ++pos_;
        return CodePointSet::of_matcher("[^" + std::string(kSpaceItems) + "]");
      case U'p':
      case U'P':
        ++pos_;
        return property(c == U'P');
      default:
        return std::nullopt;
    }
  }

  // "{Name}" or "{Name=Value}" of \p or \P; a property of strings has no complement.
  Result<CodePointSet> property(bool negated) {
    if (!eat(U'{')) {
      return fail("invalid property name");
    }
    std::string name;
    std::string value;
    std::string* target = &name;
    while (!at(U'}')) {
      const char32_t c = peek();
      if (c == U'=' && target == &name && !name.empty()) {
        target = &value;
      } else if (is_ascii_letter(c) || is_digit(c) || c == U'_') {
        target->push_back(static_cast<char>(c));
      } else {
        return fail("invalid property name");
      }
      ++pos_;
    }
    ++pos_;
    const std::optional<PropertyName> property = find_property_name(name, value, target == &value);
    if (!property || (negated && property->kind == PropertyName::Kind::of_strings)) {
      return fail("invalid property name");
    }
    // Spelled out from ICU's data, so that all properties share one Unicode version. Ignoring case, a
    // property stands for every code point whose case variants have it (and \P for the rest).
    std::optional<PropertyContents> contents = property_contents(*property, negated, ignore_case_);
    if (!contents) {
      return fail("invalid property name");
    }
    std::string items;
    for (const auto& [first, last] : contents->ranges) {
      items += hex_code_point(first);
      if (last != first) {
        items += "-" + hex_code_point(last);
      }
    }
    std::size_t string_size = 0;
    for (const std::u32string& string : contents->strings) {
      string_size += string.size() * 8;
    }
    if (!within_size(items.size() + string_size)) {
      return fail("expression too large once translated");
    }
    CodePointSet set = CodePointSet::of_items(std::move(items));
    set.may_contain_strings = property->kind == PropertyName::Kind::of_strings;
    set.strings = std::move(contents->strings);
    std::sort(set.strings.begin(), set.strings.end());
    return set;
  }

  // A character escape after "\"; `in_class` also admits "\b" (backspace), "\-" and the class punctuators.
  Result<char32_t> character_escape(bool in_class) {
    if (pos_ >= source_.size()) {
      return fail("\"\\\" at end of pattern");
    }
    const char32_t c = source_[pos_++];
    switch (c) {
      case U'f':
        return U'\f';
      case U'n':
        return U'\n';
      case U'r':
        return U'\r';
      case U't':
        return U'\t';
      case U'v':
        return U'\v';
      case U'c':
        if (is_ascii_letter(peek())) {
          return static_cast<char32_t>(source_[pos_++] % 32);
        }
        return fail("invalid control escape");
      case U'0':
        if (is_digit(peek())) {
          return fail("invalid decimal escape");
        }
        return U'\0';
      case U'x': {
        const std::optional<unsigned> high = hex_value(peek());
        const std::optional<unsigned> low = hex_value(peek(1));
        if (!high || !low) {
          return fail("invalid hexadecimal escape");
        }
        pos_ += 2;
        return static_cast<char32_t>(*high * 16 + *low);
      }
      case U'u': {
        Result<char32_t> value = unicode_escape();
        return value;
      }
      default:
        break;
    }
    if (is_syntax_character(c) || c == U'/') {
      return c;
    }
    if (in_class &&
        (c == U'b' || std::u32string_view(U"&-!#%,:;<=>@`~").find(c) != std::u32string_view::npos)) {
      return c == U'b' ? U'\b' : c;
    }
    return fail("invalid escape");
  }

  // The rest of a class after "[", in the Unicode sets mode: unions, ranges, nested classes, "&&" and
  // "--". PCRE2 classes have no set operations, so those become lookaheads around one code point.
  Result<CodePointSet> character_class() {
    const NestingGuard guard(*this);
    if (nesting_ > kMaxNesting) {
      return fail("groups or classes too deeply nested");
    }
    const bool negated = eat(U'^');
    enum class Operation : std::uint8_t { none, union_of, intersection, subtraction };
    Operation operation = Operation::none;
    std::vector<CodePointSet> operands;
    bool first_is_range = false;
    while (!at(U']')) {
      if (pos_ >= source_.size()) {
        return fail("unterminated character class");
      }
      if (!operands.empty()) {
        Operation next = Operation::union_of;
        if (at(U"&&")) {
          next = Operation::intersection;
          pos_ += 2;
          // "&&&" is no operator followed by "&": the operand after "&&" may not start with "&".
          if (at(U'&')) {
            return fail("invalid set operation in character class");
          }
        } else if (at(U"--")) {
          next = Operation::subtraction;
          pos_ += 2;
        }
        if (operation != Operation::none && operation != next) {
          return fail("mixed set operations need nested classes");
        }
        // A range is an operand of a union only.
        if (first_is_range && next != Operation::union_of) {
          return fail("invalid set operation in character class");
        }
        operation = next;
        if (operation != Operation::union_of && at(U']')) {
          return fail("missing operand of a set operation");
        }
      }
      bool is_range = false;
      Result<CodePointSet> operand =
          class_operand(operation == Operation::none || operation == Operation::union_of, is_range);
      if (!operand) {
        return operand;
      }
      first_is_range = first_is_range || (operands.empty() && is_range);
      operands.push_back(std::move(operand).value());
    }
    ++pos_;
    CodePointSet set;
    if (operation == Operation::intersection || operation == Operation::subtraction) {
      std::string matcher;
      for (std::size_t i = 1; i < operands.size(); ++i) {
        matcher += (operation == Operation::intersection ? "(?=" : "(?!") + operands[i].as_matcher() + ")";
      }
      set = CodePointSet::of_matcher(matcher + operands.front().as_matcher());
      set.strings = operands.front().strings;
      set.may_contain_strings = operands.front().may_contain_strings;
      for (std::size_t i = 1; i < operands.size(); ++i) {
        const std::vector<std::u32string>& other = operands[i].strings;
        std::erase_if(set.strings, [&](const std::u32string& string) {
          const bool in_other = std::binary_search(other.begin(), other.end(), string);
          return operation == Operation::intersection ? !in_other : in_other;
        });
        if (operation == Operation::intersection) {
          set.may_contain_strings = set.may_contain_strings && operands[i].may_contain_strings;
        }
      }
    } else {
      std::string items;
      std::vector<std::string> matchers;
      for (const CodePointSet& operand : operands) {
        if (operand.is_items) {
          items += operand.items;
        } else {
          matchers.push_back(operand.matcher);
        }
      }
      if (matchers.empty()) {
        set = CodePointSet::of_items(std::move(items));
      } else {
        std::string matcher = "(?:";
        if (!items.empty()) {
          matcher += "[" + items + "]|";
        }
        for (std::size_t i = 0; i < matchers.size(); ++i) {
          matcher += (i > 0 ? "|" : "") + matchers[i];
        }
        set = CodePointSet::of_matcher(matcher + ")");
      }
      for (CodePointSet& operand : operands) {
        set.may_contain_strings = set.may_contain_strings || operand.may_contain_strings;
        set.strings.insert(set.strings.end(), std::make_move_iterator(operand.strings.begin()),
                           std::make_move_iterator(operand.strings.end()));
      }
      std::sort(set.strings.begin(), set.strings.end());
      set.strings.erase(std::unique(set.strings.begin(), set.strings.end()), set.strings.end());
    }
    if (!negated) {
      return set;
    }
    if (set.may_contain_strings) {
      return fail("negated character class may contain strings");
    }
    if (set.is_items) {
      return CodePointSet::of_matcher(set.items.empty() ? std::string(kAnyMatcher) : "[^" + set.items + "]");
    }
    return CodePointSet::of_matcher("(?!" + set.matcher + ")" + std::string(kAnyMatcher));
  }

  // One operand of a class: a nested class, a class escape, "\q{..}" of single code points, a code point,
  // or (in a union) a range of code points.
  Result<CodePointSet> class_operand(bool range_allowed, bool& is_range) {
    if (eat(U'[')) {
      return character_class();
    }
    if (at(U'\\')) {
      ++pos_;
      if (std::optional<Result<CodePointSet>> set = class_escape()) {
        return std::move(*set);
      }
      if (at(U"q{")) {
        pos_ += 2;
        return class_strings();
      }
      --pos_;
    }
    Result<char32_t> first = class_character();
    if (!first) {
      return std::move(first).take_error();
    }
    if (!(range_allowed && at(U'-') && peek(1) != U'-')) {
      return CodePointSet::of_items(class_range(first.value(), first.value()));
    }
    ++pos_;
    Result<char32_t> last = class_character();
    if (!last) {
      return std::move(last).take_error();
    }
    if (last.value() < first.value()) {
      return fail("range out of order in character class");
    }
    is_range = true;
    return CodePointSet::of_items(class_range(first.value(), last.value()));
  }

  Result<char32_t> class_character() {
    if (pos_ >= source_.size()) {
      return fail("unterminated character class");
    }
    const char32_t c = peek();
    if (c == U'\\') {
      ++pos_;
      return character_escape(true);
    }
    if (std::u32string_view(U"()[]{}/-|").find(c) != std::u32string_view::npos) {
      return fail("character in a class needs an escape");
    }
    if (c == peek(1) && std::u32string_view(U"&!#$%*+,.:;<=>?@^`~").find(c) != std::u32string_view::npos) {
      return fail("reserved double punctuator in character class");
    }
    ++pos_;
    return c;
  }

  // After "\q{": alternatives of one code point each; strings of other lengths are refused.
  Result<CodePointSet> class_strings() {
    std::string items;
    std::size_t length = 0;
    while (true) {
      if (pos_ >= source_.size()) {
        return fail("unterminated class string");
      }
      if (at(U'|') || at(U'}')) {
        if (length != 1) {
          return fail("strings in character classes are not supported");
        }
        length = 0;
        if (source_[pos_++] == U'}') {
          break;
        }
        continue;
      }
      char32_t c = source_[pos_];
      if (c == U'\\') {
        ++pos_;
        Result<char32_t> escaped = character_escape(true);
        if (!escaped) {
          return std::move(escaped).take_error();
        }
        c = escaped.value();
      } else if (std::u32string_view(U"()[]{}/-|").find(c) != std::u32string_view::npos) {
        return fail("character in a class needs an escape");
      } else {
        ++pos_;
      }
      items += class_range(c, c);
      ++length;
    }
    return CodePointSet::of_items(std::move(items));
  }

  void emit(const Node& node, std::string& out, TranslatedRegexp& result, std::size_t& counter) {
    if (too_large_) {
      return;
    }
    if (out.size() > kMaxTranslatedSize) {
      too_large_ = true;
      return;
    }
    const std::vector<bool> before = may_open_iteration_;
    emit_node(node, out, result, counter);
    if (can_match_empty(node)) {
      may_open_iteration_ = before;
    } else {
      std::fill(may_open_iteration_.begin(), may_open_iteration_.end(), false);
    }
  }

  void emit_node(const Node& node, std::string& out, TranslatedRegexp& result, std::size_t& counter) {
    switch (node.kind) {
      case Node::Kind::one_code_point:
      case Node::Kind::assertion:
        out += node.text;
        return;
      case Node::Kind::lookaround: {
        // A capture there is made at a position other than the one the repeat has reached, so the marks
        // do not tell its iteration.
        const bool in_repeat = !iteration_marks_.empty();
        const bool behind = node.text.starts_with("(?<");
        lookarounds_in_repeats_ += in_repeat ? 1 : 0;
        lookbehinds_ += behind ? 1 : 0;
        out += node.text;
        emit(node.children.front(), out, result, counter);
        out += ')';
        lookarounds_in_repeats_ -= in_repeat ? 1 : 0;
        lookbehinds_ -= behind ? 1 : 0;
        return;
      }
      case Node::Kind::group:
        if (node.group >= 0 && captures_suppressed_ == 0) {
          out += '(';
          result.group_numbers[static_cast<std::size_t>(node.group)] = ++counter;
          if (lookarounds_in_repeats_ > 0) {
            groups_without_iteration_[static_cast<std::size_t>(node.group)] = true;
          } else {
            result.iteration_marks[static_cast<std::size_t>(node.group)] = iteration_marks_;
            result.may_open_iteration[static_cast<std::size_t>(node.group)] = may_open_iteration_;
          }
        } else {
          out += "(?:";
        }
        emit(node.children.front(), out, result, counter);
        out += ')';
        return;
      case Node::Kind::backreference:
        emit_backreference(static_cast<std::size_t>(node.group), out, result);
        return;
      case Node::Kind::sequence:
        for (const Node& child : node.children) {
          emit(child, out, result, counter);
        }
        return;
      case Node::Kind::alternation: {
        // Each alternative starts where the alternation does.
        const std::vector<bool> at_start = may_open_iteration_;
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          if (i > 0) {
            out += '|';
            may_open_iteration_ = at_start;
          }
          emit(node.children[i], out, result, counter);
        }
        return;
      }
      case Node::Kind::quantified:
        emit_quantified(node, out, result, counter);
        return;
    }
  }

  // Each iteration of a repeat starts with the captures inside it unset, where PCRE2 keeps those of the
  // iteration before. So a reference to a group inside a repeat asks a callout whether the group was set
  // since the latest start of an iteration of any repeat around it (the marks: empty groups opening each
  // iteration), and matches the empty text when it was not.
  void emit_backreference(std::size_t group, std::string& out, TranslatedRegexp& result) {
    const std::string number = std::to_string(result.group_numbers[group]);
    if (groups_without_iteration_[group]) {
      unsupported_reference_ = true;
    }
    const std::vector<std::size_t>& marks = result.iteration_marks[group];
    if (marks.empty()) {
      out += "(?C\"r:" + number + "\")\\g{" + number + "}";
      result.uses_work_callouts = true;
      return;
    }
    std::string operands = number;
    for (const std::size_t mark : marks) {
      operands += "," + std::to_string(mark);
    }
    out += "(?:(?C\"set:" + operands + "\")\\g{" + number + "}|(?C\"unset:" + operands + "\"))";
    result.uses_reference_callouts = true;
  }

  // An iteration past a repeat's minimum that matches the empty text fails in this language; PCRE2 accepts
  // one such iteration and then stops. So a callout after a capture of the iteration rejects it (callout
  // 1). With a minimum of 1, the first iteration may be empty and the language still goes on with further
  // iterations: a greedy repeat becomes "non-empty iterations, or else one iteration as it comes" (the
  // body twice, in a branch-reset group so both copies share group numbers), a lazy one keeps an empty
  // first iteration (callout 2 finds the start of the repeat in an empty group just before it). Larger
  // minimums keep PCRE2's reading.
  void emit_quantified(const Node& node, std::string& out, TranslatedRegexp& result, std::size_t& counter) {
    enum class Mode : std::uint8_t { plain, reject_empty, keep_empty_first, with_fallback };
    const Node& child = node.children.front();
    if (lookbehinds_ > 0 && !node.unbounded && node.min == node.max && node.min >= 2 &&
        has_capturing_group(child)) {
      // A lookbehind is read from right to left in the language, so the leftmost iteration is the last
      // one and keeps its captures; PCRE2 reads left to right. The first copy captures, the rest do not.
      out += "(?:";
      emit(child, out, result, counter);
      out += ")(?:";
      ++captures_suppressed_;
      emit(child, out, result, counter);
      --captures_suppressed_;
      out += "){" + std::to_string(node.min - 1) + "}";
      return;
    }
    // One class or code point is repeated as it stands, so PCRE2 keeps no backtracking frame per character.
    const bool single_token = child.kind == Node::Kind::one_code_point && !child.text.starts_with("(?");
    if (!single_token && node.min >= 1 && (node.unbounded || node.max > node.min) && can_match_empty(child) &&
        !has_capturing_group(child)) {
      // The iterations up to the minimum may match the empty text and the repeat goes on after them; PCRE2
      // stops a loop at an empty iteration. With nothing to capture the body can be copied: the minimum
      // as a fixed count, then the rest as a repeat from zero, whose empty iterations fail.
      out += "(?:";
      emit(child, out, result, counter);
      out += "){" + std::to_string(node.min) + "}";
      Node rest = node;
      rest.min = 0;
      rest.max = node.unbounded ? 0 : node.max - node.min;
      emit_quantified(rest, out, result, counter);
      return;
    }
    Mode mode = Mode::plain;
    if (!single_token && (node.unbounded || node.max > node.min) && can_match_empty(child)) {
      if (node.min == 0) {
        mode = Mode::reject_empty;
      } else if (node.min == 1) {
        mode = node.lazy ? Mode::keep_empty_first : Mode::with_fallback;
      }
    }
    if (mode == Mode::keep_empty_first) {
      out += "(?:()";
      ++counter;
    } else if (mode == Mode::with_fallback) {
      out += "(?|";
    }
    const std::size_t first_group = counter;
    const bool child_captures = child.kind == Node::Kind::group && child.group >= 0;
    // A repeat that may run more than once marks the start of each iteration for the captures inside.
    const bool marks_iterations = (node.unbounded || node.max >= 2) && has_capturing_group(child);
    const auto emit_marked_child = [&] {
      if (marks_iterations) {
        out += "()";
        iteration_marks_.push_back(++counter);
        may_open_iteration_.push_back(true);
      }
      emit(child, out, result, counter);
      if (marks_iterations) {
        iteration_marks_.pop_back();
        may_open_iteration_.pop_back();
      }
    };
    const auto emit_iteration = [&] {
      if (mode == Mode::plain || (child_captures && !marks_iterations)) {
        emit_marked_child();
      } else {
        // The empty checks read the group closing right before them, numbered one past the group before
        // the repeat; the mark goes inside it.
        out += '(';
        ++counter;
        emit_marked_child();
        out += ')';
      }
    };
    // PCRE2 counts no step for the code points a repeat of one token scans, so callouts around it meter
    // them: the first before it, the second after it, on the first arrival and on each one backtracking.
    const bool metered = single_token && (node.unbounded || node.max > kUnmeteredRepeat);
    if (metered) {
      out += node.min > 1 ? "(?C\"n:" + std::to_string(node.min) + "\")" : std::string("(?C3)");
      result.uses_work_callouts = true;
    }
    if (single_token) {
      out += child.text;
    } else {
      out += "(?:";
      emit_iteration();
      if (mode != Mode::plain) {
        out += mode == Mode::keep_empty_first ? "(?C2)" : "(?C1)";
        result.uses_empty_check_callouts = true;
      }
      out += ')';
    }
    if (node.unbounded && node.min <= 1) {
      out += node.min == 0 ? "*" : "+";
    } else if (!node.unbounded && node.min == 0 && node.max == 1) {
      out += '?';
    } else {
      out += "{" + std::to_string(node.min);
      if (node.unbounded) {
        out += ',';
      } else if (node.max != node.min) {
        out += "," + std::to_string(node.max);
      }
      out += '}';
    }
    if (node.lazy) {
      out += '?';
    }
    if (metered) {
      out += "(?C4)";
    }
    if (mode == Mode::keep_empty_first) {
      out += ')';
    } else if (mode == Mode::with_fallback) {
      out += '|';
      // Each nested repeat of this kind doubles its body: past a size, the expression is refused.
      if (out.size() > kMaxTranslatedSize) {
        too_large_ = true;
        return;
      }
      counter = first_group;
      emit_iteration();
      out += ')';
    }
  }

  std::u32string source_;
  bool ignore_case_ = false;
  bool too_large_ = false;
  std::size_t pos_ = 0;
  std::size_t nesting_ = 0;
  std::size_t produced_ = 0;
  std::vector<std::u32string> group_names_;
  int next_group_ = 0;
  // PCRE2 numbers of the marks of the repeats being emitted, outermost first.
  std::vector<std::size_t> iteration_marks_;
  // For each of them, whether what the iteration has matched so far may be empty.
  std::vector<bool> may_open_iteration_;
  std::size_t lookarounds_in_repeats_ = 0;
  std::size_t lookbehinds_ = 0;
  // Inside a copy of a body whose captures another copy makes: its groups do not capture.
  std::size_t captures_suppressed_ = 0;
  // The groups inside a lookaround within a repeat: PCRE2 reports them as they were last set, and a
  // reference to one is refused.
  std::vector<bool> groups_without_iteration_;
  bool unsupported_reference_ = false;
};

}  // namespace

Result<TranslatedRegexp> translate_ecmascript_regexp(std::string_view source, bool ignore_case) {
  return Parser(decode_utf8(source), ignore_case).run();
}

std::size_t count_capturing_groups(std::string_view source) {
  return Parser(decode_utf8(source), false).capturing_group_count();
}

}  // namespace lintavel::urlpattern
