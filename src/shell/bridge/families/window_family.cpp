#include "shell/bridge/families/window_family.hpp"

namespace lintavel {

std::optional<CommandReply> WindowFamily::handle(std::string_view command, const CommandCall& call) {
  const std::function<Status(std::string_view)>* operation = nullptr;
  if (command == "internal_toggle_maximize") {
    operation = &controls_.toggle_maximize;
  } else if (command == "start_dragging") {
    operation = &controls_.start_dragging;
  }
  if (operation == nullptr || !*operation) {
    return std::nullopt;
  }
  if (auto done = (*operation)(call.window_label()); !done) {
    return CommandReply::failure(done.error());
  }
  return CommandReply::success_json("null");
}

}  // namespace lintavel
