#include "base/urlpattern/regexp_matcher.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>

#include "base/urlpattern/component_matcher.hpp"
#include "base/urlpattern/ecmascript_regexp.hpp"

namespace lintavel::urlpattern {

namespace {

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Fails the path when the group that closed just before the callout captured nothing: always for callout
// 1, and for callout 2 unless it starts where the empty group before it (the start of the repeat) is.
int reject_empty_iteration(pcre2_callout_block* block, void* /*data*/) {
  const std::size_t group = block->capture_last;
  const PCRE2_SIZE* offsets = block->offset_vector;
  if (offsets[2 * group] != offsets[2 * group + 1]) {
    return 0;
  }
  if (block->callout_number == 2 && offsets[2 * group] == offsets[2 * (group - 1)]) {
    return 0;
  }
  return 1;
}

}  // namespace

struct RegexpMatcher::Compiled {
  std::unique_ptr<pcre2_code, CodeDeleter> code;
  // Only read by pcre2_match, so one context serves every thread.
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context;
  std::vector<std::size_t> group_numbers;
};

Result<RegexpMatcher> RegexpMatcher::compile(std::string_view source, bool ignore_case) {
  Result<TranslatedRegexp> translated = translate_ecmascript_regexp(source, ignore_case);
  if (!translated) {
    return std::move(translated).take_error();
  }
  // Invalid UTF-8 in a subject does not match rather than being undefined behaviour; \d, \w, \s and \b
  // stay ASCII as in the language (no PCRE2_UCP); "$" was written as "\z" already.
  std::uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_MATCH_UNSET_BACKREF |
                          PCRE2_NEVER_BACKSLASH_C | PCRE2_DOLLAR_ENDONLY;
  if (ignore_case) {
    options |= PCRE2_CASELESS;
  }
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  const std::string& pattern = translated.value().source;
  std::unique_ptr<pcre2_code, CodeDeleter> code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()),
                                                              pattern.size(), options, &error_code,
                                                              &error_offset, nullptr));
  if (!code) {
    std::array<PCRE2_UCHAR, 256> message{};
    pcre2_get_error_message(error_code, message.data(), message.size());
    return make_error("invalid regular expression: " +
                      std::string(reinterpret_cast<const char*>(message.data())));
  }
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context(pcre2_match_context_create(nullptr));
  if (!context) {
    return make_error("invalid regular expression: out of memory");
  }
  pcre2_set_match_limit(context.get(), kMatchLimit);
  pcre2_set_heap_limit(context.get(), kHeapLimitKib);
  if (translated.value().uses_empty_check_callouts) {
    pcre2_set_callout(context.get(), reject_empty_iteration, nullptr);
  }
  auto compiled = std::make_shared<Compiled>();
  compiled->code = std::move(code);
  compiled->context = std::move(context);
  compiled->group_numbers = std::move(translated.value().group_numbers);
  RegexpMatcher matcher;
  matcher.compiled_ = std::move(compiled);
  return matcher;
}

std::size_t RegexpMatcher::group_count() const noexcept {
  return compiled_->group_numbers.size();
}

std::optional<bool> RegexpMatcher::match(std::string_view input, std::vector<GroupSpan>* groups) const {
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
      pcre2_match_data_create_from_pattern(compiled_->code.get(), nullptr));
  if (!data) {
    return std::nullopt;
  }
  const int rc = pcre2_match(compiled_->code.get(), reinterpret_cast<PCRE2_SPTR>(input.data()), input.size(),
                             0, 0, data.get(), compiled_->context.get());
  if (rc == PCRE2_ERROR_NOMATCH) {
    return false;
  }
  if (rc < 0) {
    // A limit was reached (or memory ran out): no answer.
    return std::nullopt;
  }
  if (groups != nullptr) {
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data.get());
    const std::uint32_t pairs = pcre2_get_ovector_count(data.get());
    groups->assign(compiled_->group_numbers.size(), GroupSpan{});
    for (std::size_t i = 0; i < compiled_->group_numbers.size(); ++i) {
      const std::size_t number = compiled_->group_numbers[i];
      if (number < pairs && offsets[2 * number] != PCRE2_UNSET) {
        (*groups)[i] = GroupSpan{offsets[2 * number], offsets[2 * number + 1], true};
      }
    }
  }
  return true;
}

}  // namespace lintavel::urlpattern
