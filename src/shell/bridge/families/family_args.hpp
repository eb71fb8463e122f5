// Reading a family command's JSON arguments, beyond what the dispatcher's argument readers offer.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/json/json.hpp"
#include "base/result.hpp"
#include "shell/command/command_call.hpp"
#include "shell/dispatcher/command_args.hpp"

namespace lintavel {

// The value under `key`; failures already wrapped for the page.
[[nodiscard]] Result<const JsonValue*> family_arg(const CommandCall& call, std::string_view command,
                                                  std::string_view key);
// The same, with an absent key or null giving nothing (a null pointer).
[[nodiscard]] Result<const JsonValue*> optional_family_arg(const CommandCall& call, std::string_view command,
                                                           std::string_view key);
[[nodiscard]] Result<std::uint32_t> family_u32_arg(const CommandCall& call, std::string_view command,
                                                   std::string_view key);

}  // namespace lintavel
