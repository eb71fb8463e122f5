// Reading one command's arguments out of a page call, with the texts pages receive on failure.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/json/json.hpp"
#include "base/result.hpp"
#include "platform/shell.hpp"
#include "shell/command/command_call.hpp"

namespace lintavel {

// "invalid args `KEY` for command `COMMAND`: MESSAGE"
[[nodiscard]] std::string invalid_args_text(std::string_view key, std::string_view command,
                                            std::string_view message);

// "state not managed for field `KEY` on command `COMMAND`. You must call `.manage()` before using this
// command"
[[nodiscard]] std::string state_not_managed_text(std::string_view key, std::string_view command);

// The running application of the calling web view; cannot fail.
[[nodiscard]] ShellHandle command_arg_handle(std::string_view command, std::string_view key,
                                             const CommandCall& call);

// The shared object of type T; fails (unwrapped) when none was registered.
template <typename T>
[[nodiscard]] Result<std::shared_ptr<T>> command_arg_state(std::string_view command, std::string_view key,
                                                           const CommandCall& call) {
  if (auto object = get_state<T>(call.app())) return object;
  return make_error(state_not_managed_text(key, command));
}

// The value under `key` of the call's JSON object. The failure is the bare message; callers wrap it.
[[nodiscard]] Result<const JsonValue*> command_arg_json(std::string_view command, std::string_view key,
                                                        const CommandCall& call);

// The text under `key`, copied; the failure is already wrapped for the page.
[[nodiscard]] Result<std::string> command_arg_string(std::string_view command, std::string_view key,
                                                     const CommandCall& call);

// The value under `key` decoded by `read` (a JsonValue -> JsonResult<Record> reader); the failure is
// already wrapped for the page.
template <typename Read>
[[nodiscard]] auto command_arg_record(std::string_view command, std::string_view key, const CommandCall& call,
                                      Read read)
    -> Result<typename decltype(read(std::declval<const JsonValue&>()))::value_type> {
  auto value = command_arg_json(command, key, call);
  if (!value) return make_error(invalid_args_text(key, command, value.error()));
  auto record = read(*value.value());
  if (!record) return make_error(invalid_args_text(key, command, json_error_text(record.error())));
  return std::move(record).value();
}

}  // namespace lintavel
