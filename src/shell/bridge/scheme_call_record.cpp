#include "shell/bridge/scheme_call_record.hpp"

namespace lintavel {
namespace {

std::uint64_t pair_of(std::uint32_t callback, std::uint32_t error) {
  return (std::uint64_t{callback} << 32) | error;
}

}  // namespace

void SchemeCallRecord::record(std::string_view webview_label, std::uint32_t callback, std::uint32_t error) {
  auto found = web_views_.find(webview_label);
  if (found == web_views_.end()) {
    found = web_views_.emplace(std::string(webview_label), Calls{}).first;
  }
  Calls& calls = found->second;
  const std::uint64_t pair = pair_of(callback, error);
  if (!calls.known.insert(pair).second) {
    return;
  }
  if (calls.order.size() < kCallsPerWebView) {
    calls.order.push_back(pair);
    return;
  }
  calls.known.erase(calls.order[calls.next]);
  calls.order[calls.next] = pair;
  calls.next = (calls.next + 1) % kCallsPerWebView;
}

bool SchemeCallRecord::ran(std::string_view webview_label, std::uint32_t callback,
                           std::uint32_t error) const {
  const auto found = web_views_.find(webview_label);
  return found != web_views_.end() && found->second.known.contains(pair_of(callback, error));
}

void SchemeCallRecord::forget_web_view(std::string_view webview_label) {
  if (const auto found = web_views_.find(webview_label); found != web_views_.end()) {
    web_views_.erase(found);
  }
}

}  // namespace lintavel
