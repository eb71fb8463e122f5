// The per-process key that every page call must carry.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace lintavel {

// 20 characters of Z85 text over 16 secure random bytes. Deliberately not printable: no stream
// operator and no accessor besides the two places that must see it (the request-sender script and
// the comparison), so it can't slip into a log or a message.
class InvokeKey {
 public:
  // Compares in time independent of where the texts differ.
  [[nodiscard]] bool matches(std::string_view candidate) const noexcept;

  // The key as written into the request-sender script; nothing else may use it.
  [[nodiscard]] const std::string& script_text() const noexcept { return text_; }

  // For tests that need a fixed key.
  [[nodiscard]] static InvokeKey from_text_for_testing(std::string text) {
    return InvokeKey(std::move(text));
  }

 private:
  friend Result<InvokeKey> make_invoke_key();
  explicit InvokeKey(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

[[nodiscard]] Result<InvokeKey> make_invoke_key();

}  // namespace lintavel
