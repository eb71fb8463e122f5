// The window family's commands that the drag-region page script calls.
#pragma once

#include <functional>
#include <string_view>

#include "base/result.hpp"
#include "shell/bridge/page_bridge.hpp"

namespace lintavel {

// What the platform can do to a window on a page's behalf; an absent operation is "not found".
struct WindowControls {
  // Acts on the calling window.
  std::function<Status(const CommandCall& call)> toggle_maximize;
};

class WindowFamily final : public CommandFamily {
 public:
  explicit WindowFamily(WindowControls controls) : controls_(std::move(controls)) {}

  [[nodiscard]] std::string_view name() const override { return "window"; }
  [[nodiscard]] std::optional<CommandReply> handle(std::string_view command,
                                                   const CommandCall& call) override;

 private:
  WindowControls controls_;
};

}  // namespace lintavel
