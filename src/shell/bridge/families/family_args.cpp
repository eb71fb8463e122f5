#include "shell/bridge/families/family_args.hpp"

#include <limits>

namespace lintavel {


Result<const JsonValue*> optional_family_arg(const CommandCall& call, std::string_view command,
                                             std::string_view key) {
  if (call.has_byte_payload()) {
    return make_error(invalid_args_text(key, command,
                                        "command " + std::string(command) + " expected a value for key " +
                                            std::string(key) + " but the IPC call used a bytes payload"));
  }
  const JsonValue* value = call.json_arguments().find(key);
  if (value == nullptr || value->is_null()) {
    return static_cast<const JsonValue*>(nullptr);
  }
  return value;
}

Result<const JsonValue*> family_arg(const CommandCall& call, std::string_view command, std::string_view key) {
  auto value = optional_family_arg(call, command, key);
  if (value && *value == nullptr) {
    // Null is a value for the reader that follows; only an absent key is missing.
    if (const JsonValue* present = call.json_arguments().find(key)) {
      return present;
    }
    return make_error(invalid_args_text(
        key, command, "command " + std::string(command) + " missing required key " + std::string(key)));
  }
  return value;
}

Result<std::string> family_string_arg(const CommandCall& call, std::string_view command,
                                      std::string_view key) {
  auto value = family_arg(call, command, key);
  if (!value) {
    return std::move(value).take_error();
  }
  if (!(*value)->is_string()) {
    return make_error(invalid_args_text(key, command, invalid_type_message(**value, kExpectString)));
  }
  return (*value)->as_string();
}

Result<std::uint32_t> family_u32_arg(const CommandCall& call, std::string_view command,
                                     std::string_view key) {
  auto value = family_arg(call, command, key);
  if (!value) {
    return std::move(value).take_error();
  }
  const JsonValue& number = **value;
  if (number.is_unsigned_integer() && number.as_unsigned() <= std::numeric_limits<std::uint32_t>::max()) {
    return static_cast<std::uint32_t>(number.as_unsigned());
  }
  const std::string message = number.is_unsigned_integer() || number.is_negative_integer()
                                  ? invalid_value_message(number, "u32")
                                  : invalid_type_message(number, "u32");
  return make_error(invalid_args_text(key, command, message));
}

}  // namespace lintavel
