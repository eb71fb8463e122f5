// The calls each web view already ran over the call scheme, so that a host message repeating one is
// refused and a command runs at most once per call, and their answers, so that the document that made
// such a call still gets its answer through the repeat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "shell/command/command_call.hpp"

namespace lintavel {

// A page resends a call as a host message when its call-scheme request fails, and a request can fail
// after the shell ran it (the document went away before the answer was read, or was put in the
// back/forward cache and finds its request failed when it comes back). A call is named by its
// callback and error ids: two random 32-bit numbers the page draws for each call, fresh in every
// document, so the pair tells calls apart without knowing which document made them (two calls share a
// pair with odds of about one in 2^64). Each web view remembers its last `kCallsPerWebView` pairs;
// past that bound the oldest is forgotten, so only a host message repeating a call older than the
// web view's last 4096 call-scheme calls would run a second time. A resend follows its failed request
// at once, so that takes a page that floods the scheme in between. Main thread only, like the route.
//
// The answer of each call is kept with the token of the document that made it, and given out once,
// to a repeat from that same document; a repeat from any other document, or with no token, gets
// nothing. The shell cannot tell which answers the page read, so it keeps them all within a bound: an
// answer over `kAnswerBytes` is not kept, and past `kAnswerBytesPerWebView` in a web view the oldest
// answers go first. A repeat of a call whose answer is not kept is refused as before: the command
// still ran once, but that call never settles in the page.
class SchemeCallRecord {
 public:
  static constexpr std::size_t kCallsPerWebView = 4096;
  static constexpr std::size_t kAnswerBytes = 256 * 1024;
  static constexpr std::size_t kAnswerBytesPerWebView = 2 * 1024 * 1024;

  void record(std::string_view webview_label, std::uint32_t callback, std::uint32_t error);
  // Keeps the answer of a recorded call for `document`; nothing for a call not recorded.
  void keep_answer(std::string_view webview_label, std::uint32_t callback, std::uint32_t error,
                   std::string_view document, const CommandReply& answer);
  [[nodiscard]] bool ran(std::string_view webview_label, std::uint32_t callback, std::uint32_t error) const;
  // The kept answer of a call, when `document` (not empty) made it; it is given out once.
  [[nodiscard]] std::optional<CommandReply> take_answer(std::string_view webview_label,
                                                        std::uint32_t callback, std::uint32_t error,
                                                        std::string_view document);
  void forget_web_view(std::string_view webview_label);

 private:
  struct Kept {
    std::string document;
    CommandReply answer;
    std::size_t bytes = 0;
    std::uint64_t age = 0;
  };
  struct Calls {
    std::vector<std::uint64_t> order;  // a ring, oldest at `next` once full
    std::size_t next = 0;
    std::unordered_set<std::uint64_t> known;
    std::unordered_map<std::uint64_t, Kept> answers;
    std::map<std::uint64_t, std::uint64_t> answers_by_age;  // age → pair, oldest first
    std::size_t answer_bytes = 0;
    std::uint64_t next_age = 0;

    void drop_answer(std::uint64_t pair);
  };
  std::map<std::string, Calls, std::less<>> web_views_;
};

}  // namespace lintavel
