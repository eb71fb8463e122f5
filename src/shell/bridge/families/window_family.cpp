/*
 * Offers only internal_toggle_maximize, and only when the platform supplied it.
 */
#include "shell/bridge/families/window_family.hpp"

namespace lintavel {

std::optional<CommandReply> WindowFamily::handle(std::string_view command, const CommandCall& call) {
  // An unset operation leaves the command unclaimed.
  if (command != "internal_toggle_maximize" || !controls_.toggle_maximize) {
    return std::nullopt;
  }
  if (auto done = controls_.toggle_maximize(call); !done) {
    return CommandReply::failure(done.error());
  }
  return CommandReply::success_json("null");
}

}  // namespace lintavel
