// The single entry of the twelve application commands: selection, arguments, body, reply.
#pragma once

#include <optional>
#include <string>

#include "base/result.hpp"
#include "shell/command/command_call.hpp"

namespace lintavel {

// The failure reply for an argument that could not be read.
[[nodiscard]] CommandReply reject_command(Error failure);

// Replies in the command's form: null, a text or null, or an already written JSON value.
[[nodiscard]] CommandReply send_command_reply(Status result);
[[nodiscard]] CommandReply send_command_reply(Result<std::optional<std::string>> result);

}  // namespace lintavel
