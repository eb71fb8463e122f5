// The signed-in user's access token: kept in the credential store, with an older token file as fallback.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/services.hpp"
#include "platform/shell.hpp"

namespace lintavel {

inline constexpr std::string_view auth_token_service_suffix = ".auth";
inline constexpr std::string_view auth_token_user_name = "access_token";
inline constexpr std::string_view auth_token_file_name = "auth_token";

// The credential entry for the application identifier + ".auth" and "access_token".
[[nodiscard]] Result<CredentialEntry> auth_token_entry(const ShellHandle& handle);

// The token file's path; creates the application data folder when it is missing.
[[nodiscard]] Result<std::string> auth_token_path(const ShellHandle& handle);

// Stores the token and removes the token file (the removal is best effort).
[[nodiscard]] Status set_secure_auth_token(const ShellHandle& handle, const std::string& token);

// The stored token; else the token file's content unless it is missing or blank; else nothing.
[[nodiscard]] Result<std::optional<std::string>> get_secure_auth_token(const ShellHandle& handle);

// Erases the stored token (best effort) and removes the token file.
[[nodiscard]] Status delete_secure_auth_token(const ShellHandle& handle);

}  // namespace lintavel
