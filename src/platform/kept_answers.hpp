// Answers of host messages whose document was not its frame's current one when they came back: a
// document kept in the back/forward cache runs them once it is shown again. Portable, like
// page_answer.hpp, so that the web-process extension and the unit tests share it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lintavel {

// Per document. A document that asks a lot just before it goes into the cache must not make the web
// process hold without bound what it may never run: past either bound further answers are dropped,
// as every answer of a document that never comes back is.
class KeptAnswers {
 public:
  static constexpr std::size_t kAnswers = 256;
  static constexpr std::size_t kBytes = std::size_t{64} << 20;

  // False when the answer was dropped.
  bool keep(std::string script);
  // The kept answers in the order they came, each handed out once.
  [[nodiscard]] std::vector<std::string> take();

 private:
  std::vector<std::string> answers_;
  std::size_t bytes_ = 0;
};

}  // namespace lintavel
