// URL Pattern's canonicalisers: each runs one component through the URL parser the way a URL would hold it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace lintavel::urlpattern {

[[nodiscard]] Result<std::string> canonicalize_protocol(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_username(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_password(std::string_view value);
// Without a protocol, or with a special one, the host is parsed as a special URL's host.
[[nodiscard]] Result<std::string> canonicalize_hostname(
    std::string_view value, std::optional<std::string_view> protocol = std::nullopt);
[[nodiscard]] Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
// With a protocol, the protocol's default port canonicalises to the empty text.
[[nodiscard]] Result<std::string> canonicalize_port(std::string_view value,
                                                    std::optional<std::string_view> protocol = std::nullopt);
[[nodiscard]] Result<std::string> canonicalize_pathname(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_opaque_pathname(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_search(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_hash(std::string_view value);

}  // namespace lintavel::urlpattern
