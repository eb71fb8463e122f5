/*
 * Keeps the access token in the platform credential store, with a token file in the application
 * data folder used only as a fallback. Writing stores the token and then drops the file. Reading
 * prefers the store and falls back to the file. Deleting clears both.
 */
#include "shell/commands/auth_token.hpp"

#include <variant>

#include "base/io/files.hpp"
#include "shell/commands/blank_text.hpp"
#include "shell/commands/credential_error_text.hpp"

namespace lintavel {

Result<CredentialEntry> auth_token_entry(const ShellHandle& handle) {
  const std::string service = handle.identity().identifier + std::string(auth_token_service_suffix);
  auto entry = credential_store(handle).open_entry(service, auth_token_user_name);
  // Any store failure becomes its display text. The read and delete functions treat that failure
  // as having no entry rather than failing.
  if (auto* error = std::get_if<CredentialError>(&entry)) return make_error(credential_error_text(*error));
  return std::get<CredentialEntry>(std::move(entry));
}

Result<std::string> auth_token_path(const ShellHandle& handle) {
  // The platform creates the folder (and missing parents) on the way.
  auto folder = app_data_folder(handle);
  if (!folder) return std::move(folder).take_error();
  return join_path(folder.value().string(), auth_token_file_name);
}

Status set_secure_auth_token(const ShellHandle& handle, const std::string& token) {
  auto entry = auth_token_entry(handle);
  if (!entry) return std::move(entry).take_error();
  // A store failure returns before the file is touched, so an existing file copy is kept.
  if (auto failed = credential_store(handle).store_secret(entry.value(), token)) {
    return make_error(credential_error_text(*failed));
  }
  // The token now lives in the store; an older file copy must not outlive it, but failing to
  // remove it does not undo the store.
  if (auto path = auth_token_path(handle)) (void)delete_file(path.value());
  return ok_status();
}

Result<std::optional<std::string>> get_secure_auth_token(const ShellHandle& handle) {
  // Any failure here, including a missing store entry, falls through to the file rather than
  // failing the read.
  if (auto entry = auth_token_entry(handle)) {
    auto secret = credential_store(handle).load_secret(entry.value());
    if (auto* token = std::get_if<std::string>(&secret)) return std::optional<std::string>(std::move(*token));
  }
  auto path = auth_token_path(handle);
  if (!path) return std::move(path).take_error();
  auto content = read_text_file(path.value());
  if (!content) {
    // A missing file means there is no token, so the reply is empty rather than an error.
    if (content.error().kind == IoErrorKind::not_found) return std::optional<std::string>();
    return make_error(io_error_text(content.error()));
  }
  if (is_blank_text(content.value())) return std::optional<std::string>();
  // The file's content is returned as read, with any surrounding white space left in place.
  return std::optional<std::string>(std::move(content).value());
}

Status delete_secure_auth_token(const ShellHandle& handle) {
  // The erase result is ignored, so a missing entry or a store failure still lets the file be
  // removed.
  if (auto entry = auth_token_entry(handle)) (void)credential_store(handle).erase_secret(entry.value());
  auto path = auth_token_path(handle);
  if (!path) return std::move(path).take_error();
  // An absent file counts as removed.
  if (auto removed = delete_file(path.value()); !removed && removed.error().kind != IoErrorKind::not_found) {
    return make_error(io_error_text(removed.error()));
  }
  return ok_status();
}

}  // namespace lintavel
