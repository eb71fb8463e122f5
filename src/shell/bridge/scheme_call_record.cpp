/*
 * Remembers, per web view, which (callback, error) pairs ran and keeps their answers for resends.
 * record adds each new pair to a fixed ring of 4096; keep_answer stores an answer only for a pair
 * still in that ring and within the byte bounds, evicting the oldest answers by age; ran and
 * take_answer serve the resend check. All removal of a kept answer goes through drop_answer, which
 * keeps answers, answers_by_age and answer_bytes in step.
 */
#include "shell/bridge/scheme_call_record.hpp"

namespace lintavel {
namespace {

// Callback in the high 32 bits and error in the low ones, e.g. callback 1 and error 2 give
// 0x0000000100000002, so distinct pairs give distinct keys.
std::uint64_t pair_of(std::uint32_t callback, std::uint32_t error) {
  return (std::uint64_t{callback} << 32) | error;
}

std::size_t size_of(const CommandReply& answer) {
  return answer.text().size() + answer.bytes().size();
}

}  // namespace

// Does nothing for a pair that has no kept answer.
void SchemeCallRecord::Calls::drop_answer(std::uint64_t pair) {
  if (const auto found = answers.find(pair); found != answers.end()) {
    answer_bytes -= found->second.bytes;
    answers_by_age.erase(found->second.age);
    answers.erase(found);
  }
}

void SchemeCallRecord::record(std::string_view webview_label, std::uint32_t callback, std::uint32_t error) {
  auto found = web_views_.find(webview_label);
  if (found == web_views_.end()) {
    found = web_views_.emplace(std::string(webview_label), Calls{}).first;
  }
  Calls& calls = found->second;
  const std::uint64_t pair = pair_of(callback, error);
  // A pair already known keeps its existing slot in the ring; it is not moved to the newest end.
  if (!calls.known.insert(pair).second) {
    return;
  }
  if (calls.order.size() < kCallsPerWebView) {
    calls.order.push_back(pair);
    return;
  }
  // Once the ring is full, slot `next` holds the oldest pair; its answer goes with it, so every
  // kept answer belongs to a known pair. After the 4097th new pair, `next` is 1.
  calls.known.erase(calls.order[calls.next]);
  calls.drop_answer(calls.order[calls.next]);
  calls.order[calls.next] = pair;
  calls.next = (calls.next + 1) % kCallsPerWebView;
}

void SchemeCallRecord::keep_answer(std::string_view webview_label, std::uint32_t callback,
                                   std::uint32_t error, std::string_view document,
                                   const CommandReply& answer) {
  const auto found = web_views_.find(webview_label);
  const std::uint64_t pair = pair_of(callback, error);
  if (found == web_views_.end() || !found->second.known.contains(pair)) {
    return;
  }
  Calls& calls = found->second;
  // A pair seen again is a page reusing ids: only the latest answer is kept.
  calls.drop_answer(pair);
  const std::size_t bytes = size_of(answer) + document.size();
  if (document.empty() || bytes > kAnswerBytes) {
    return;
  }
  // This cannot run on an empty map: with no answers, answer_bytes is 0 and bytes is at most 256
  // KiB, below the 2 MiB bound.
  while (calls.answer_bytes + bytes > kAnswerBytesPerWebView) {
    calls.drop_answer(calls.answers_by_age.begin()->second);
  }
  // Ages only grow, so the first entry of answers_by_age is always the oldest kept answer.
  const std::uint64_t age = calls.next_age++;
  calls.answers.emplace(pair, Kept{std::string(document), answer, bytes, age});
  calls.answers_by_age.emplace(age, pair);
  calls.answer_bytes += bytes;
}

bool SchemeCallRecord::ran(std::string_view webview_label, std::uint32_t callback,
                           std::uint32_t error) const {
  const auto found = web_views_.find(webview_label);
  return found != web_views_.end() && found->second.known.contains(pair_of(callback, error));
}

std::optional<CommandReply> SchemeCallRecord::take_answer(std::string_view webview_label,
                                                          std::uint32_t callback, std::uint32_t error,
                                                          std::string_view document) {
  const auto found = web_views_.find(webview_label);
  if (found == web_views_.end() || document.empty()) {
    return std::nullopt;
  }
  Calls& calls = found->second;
  const std::uint64_t pair = pair_of(callback, error);
  const auto kept = calls.answers.find(pair);
  // An answer asked for by another document is left in place for its own document.
  if (kept == calls.answers.end() || kept->second.document != document) {
    return std::nullopt;
  }
  // Moved out before drop_answer erases the entry that holds it.
  std::optional<CommandReply> answer = std::move(kept->second.answer);
  calls.drop_answer(pair);
  return answer;
}

void SchemeCallRecord::forget_web_view(std::string_view webview_label) {
  if (const auto found = web_views_.find(webview_label); found != web_views_.end()) {
    web_views_.erase(found);
  }
}

}  // namespace lintavel
