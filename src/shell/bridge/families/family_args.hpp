// Reading a family command's JSON arguments, with the wrapped failure texts every command uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json.hpp"
#include "base/result.hpp"
#include "shell/command/command_call.hpp"

namespace lintavel {

// "invalid args `<key>` for command `<command>`: <message>"; shared with the command dispatcher, which
// defines it.
[[nodiscard]] std::string invalid_args_text(std::string_view key, std::string_view command,
                                            std::string_view message);

// The value under `key`; a byte payload, non-object arguments or a missing key fail with the wrapped text.
[[nodiscard]] Result<const JsonValue*> family_arg(const CommandCall& call, std::string_view command,
                                                  std::string_view key);
// The same, with absent and null both giving nothing.
[[nodiscard]] Result<const JsonValue*> optional_family_arg(const CommandCall& call, std::string_view command,
                                                           std::string_view key);

[[nodiscard]] Result<std::string> family_string_arg(const CommandCall& call, std::string_view command,
                                                    std::string_view key);
[[nodiscard]] Result<std::uint32_t> family_u32_arg(const CommandCall& call, std::string_view command,
                                                   std::string_view key);

}  // namespace lintavel
