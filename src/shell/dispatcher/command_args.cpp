/*
 * Reads named arguments from a page call's JSON object and builds the failure texts that pages
 * receive. command_arg_json finds the raw value and returns a bare message on failure.
 * command_arg_string and the record reader wrap that message with invalid_args_text.
 */
#include "shell/dispatcher/command_args.hpp"

namespace lintavel {

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view message) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(message);
  return text;
}

std::string state_not_managed_text(std::string_view key, std::string_view command) {
  std::string text = "state not managed for field `";
  text.append(key)
      .append("` on command `")
      .append(command)
      .append("`. You must call `.manage()` before using this command");
  return text;
}

// Ignores the command and key and returns the calling application, so this read never fails.
ShellHandle command_arg_handle(std::string_view /*command*/, std::string_view /*key*/,
                               const CommandCall& call) {
  return call.app();
}

Result<const JsonValue*> command_arg_json(std::string_view command, std::string_view key,
                                          const CommandCall& call) {
  // A bytes payload has no keys, so every key read fails on it.
  if (call.has_byte_payload()) {
    std::string message = "command ";
    message.append(command)
        .append(" expected a value for key ")
        .append(key)
        .append(" but the IPC call used a bytes payload");
    return make_error(std::move(message));
  }
  // find() answers nothing for arguments that are not an object, which reads as a missing key.
  if (const JsonValue* value = call.json_arguments().find(key)) return value;
  std::string message = "command ";
  message.append(command).append(" missing required key ").append(key);
  return make_error(std::move(message));
}

Result<std::string> command_arg_string(std::string_view command, std::string_view key,
                                       const CommandCall& call) {
  auto value = command_arg_json(command, key, call);
  // Example: a call to open_desktop_update_url without "url" replies "invalid args `url` for
  // command `open_desktop_update_url`: command open_desktop_update_url missing required key url".
  if (!value) return make_error(invalid_args_text(key, command, value.error()));
  const JsonValue& found = *value.value();
  if (!found.is_string())
    return make_error(invalid_args_text(key, command, invalid_type_message(found, kExpectString)));
  // Numbers, booleans, null, arrays and objects fail the type check above, so only JSON strings
  // reach this line.
  return found.as_string();
}

}  // namespace lintavel
