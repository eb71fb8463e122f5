/*
 * Reads single JSON arguments of a family command, prefixing every failure with the argument and
 * command names; the optional and u32 readers build on family_arg.
 */
#include "shell/bridge/families/family_args.hpp"

#include <limits>

namespace lintavel {

Result<const JsonValue*> family_arg(const CommandCall& call, std::string_view command, std::string_view key) {
  auto value = command_arg_json(command, key, call);
  if (!value) {
    return make_error(invalid_args_text(key, command, value.error()));
  }
  return value;
}

Result<const JsonValue*> optional_family_arg(const CommandCall& call, std::string_view command,
                                             std::string_view key) {
  // With a byte payload the JSON-argument lookup is skipped and family_arg decides, along with its
  // error.
  if (!call.has_byte_payload() && call.json_arguments().find(key) == nullptr) {
    return static_cast<const JsonValue*>(nullptr);
  }
  auto value = family_arg(call, command, key);
  // A present null counts as absent, the same as a missing key.
  if (value && (*value)->is_null()) {
    return static_cast<const JsonValue*>(nullptr);
  }
  return value;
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
  // Integers out of range, e.g. 4294967296 or -1, are wrong values; anything else, e.g. "5", is a
  // wrong type.
  const std::string message = number.is_unsigned_integer() || number.is_negative_integer()
                                  ? invalid_value_message(number, "u32")
                                  : invalid_type_message(number, "u32");
  return make_error(invalid_args_text(key, command, message));
}

}  // namespace lintavel
