// Which update links the web application may have opened in the user's browser.
#pragma once

#include <array>
#include <string_view>

#include "base/result.hpp"
#include "platform/shell.hpp"

namespace lintavel {

// Pages of the service's own web site; each ends in "/" so a look-alike host cannot pass.
inline constexpr std::array<std::string_view, 3> trusted_update_prefixes{
    "https://lintavel.ir/",
    "https://www.lintavel.ir/",
    "https://download.lintavel.ir/",
};

// True when the address begins with one of the trusted prefixes, byte for byte (no parsing,
// decoding or case folding).
[[nodiscard]] bool is_trusted_update_url(std::string_view url) noexcept;

// Opens a trusted address in the default browser without waiting for it; refuses any other with
// "desktop_update_url_is_not_trusted".
[[nodiscard]] Status open_desktop_update_url(const ShellHandle& handle, std::string_view url);

}  // namespace lintavel
