// The calls each web view already ran over the call scheme, so that a host message repeating one is
// refused and a command runs at most once per call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace lintavel {

// A page resends a call as a host message when its call-scheme request fails, and a request can fail
// after the shell ran it (the document went away before the answer was read). A call is named by its
// callback and error ids: two random 32-bit numbers the page draws for each call, fresh in every
// document, so the pair tells calls apart without knowing which document made them (two calls share a
// pair with odds of about one in 2^64). Each web view remembers its last `kCallsPerWebView` pairs;
// past that bound the oldest is forgotten, so only a host message repeating a call older than the
// web view's last 4096 call-scheme calls would run a second time. A resend follows its failed request
// at once, so that takes a page that floods the scheme in between. Main thread only, like the route.
class SchemeCallRecord {
 public:
  static constexpr std::size_t kCallsPerWebView = 4096;

  void record(std::string_view webview_label, std::uint32_t callback, std::uint32_t error);
  [[nodiscard]] bool ran(std::string_view webview_label, std::uint32_t callback, std::uint32_t error) const;
  void forget_web_view(std::string_view webview_label);

 private:
  struct Calls {
    std::vector<std::uint64_t> order;  // a ring, oldest at `next` once full
    std::size_t next = 0;
    std::unordered_set<std::uint64_t> known;
  };
  std::map<std::string, Calls, std::less<>> web_views_;
};

}  // namespace lintavel
