/*
 * Keeps one document's answer scripts, up to both bounds, until take hands them all out and resets
 * the count.
 */
#include "platform/kept_answers.hpp"

#include <utility>

namespace lintavel {

bool KeptAnswers::keep(std::string script) {
  // Subtracting instead of adding cannot overflow, because bytes_ never grows past kBytes.
  if (answers_.size() >= kAnswers || script.size() > kBytes - bytes_) return false;
  bytes_ += script.size();
  answers_.push_back(std::move(script));
  return true;
}

std::vector<std::string> KeptAnswers::take() {
  bytes_ = 0;
  return std::exchange(answers_, {});
}

}  // namespace lintavel
