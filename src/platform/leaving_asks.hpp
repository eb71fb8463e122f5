// Whether a document that fired beforeunload stayed: the navigation that fired it may end without a
// new document (an answer without content, a download, a cancelled load). The web-process extension
// asks once per beforeunload; the shell answers each ask from the web view's loads. Portable, so the
// bookkeeping is tested without an engine.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace lintavel {

// `Ask` is the way to answer one ask. An ask belongs to the first load that starts after it came (the
// page fires beforeunload before its navigation's load starts): when that load ends without
// committing, the document stayed; when any document commits, it left. An ask that came while a load
// was already on its way (a second navigation started over the first) waits for the next load, so the
// end of the first never answers it as stayed.
template <typename Ask>
class LeavingAsks {
 public:
  // Asks waiting for a load at once; past that the oldest is answered as left, which only keeps
  // its document on the way that is safe for a leaving one.
  static constexpr std::size_t kWaiting = 64;

  // Asks to answer as left, when the bound was passed.
  [[nodiscard]] std::vector<Ask> add(Ask ask) {
    std::vector<Ask> over;
    if (waiting_.size() >= kWaiting) {
      over.push_back(std::move(waiting_.front()));
      waiting_.erase(waiting_.begin());
    }
    waiting_.push_back(std::move(ask));
    return over;
  }

  void load_started() {
    for (auto& ask : waiting_) started_.push_back(std::move(ask));
    waiting_.clear();
  }

  // The started load ended without a new document: its asks are answered as stayed.
  [[nodiscard]] std::vector<Ask> load_abandoned() { return std::exchange(started_, {}); }

  // A new document replaced the one that asked: every ask is answered as left.
  [[nodiscard]] std::vector<Ask> document_replaced() {
    std::vector<Ask> all = std::exchange(started_, {});
    for (auto& ask : waiting_) all.push_back(std::move(ask));
    waiting_.clear();
    return all;
  }

 private:
  std::vector<Ask> waiting_;
  std::vector<Ask> started_;
};

}  // namespace lintavel
