#include <libsecret/secret.h>

#include "platform/gtk/glib/glib_handles.hpp"
#include "platform/gtk/services/desktop_services.hpp"

namespace lintavel::gtk {

namespace {

const SecretSchema* schema_for(const std::string& name) {
  // libsecret keeps a pointer to the schema; one per process is enough.
  static const std::string schema_name = name;
  static const SecretSchema schema = {schema_name.c_str(),
                                      SECRET_SCHEMA_NONE,
                                      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, {}}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

CredentialError error_from(const GError* error) {
  CredentialError result;
  result.detail = error->message;
  // No secret service on the bus, or the bus itself unreachable: the store cannot be accessed.
  if (error->domain == G_DBUS_ERROR || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_DBUS_ERROR)) {
    result.kind = CredentialErrorKind::no_storage_access;
  } else {
    result.kind = CredentialErrorKind::platform_failure;
  }
  return result;
}

CredentialError no_entry() {
  return CredentialError{CredentialErrorKind::no_entry, {}, {}, 0};
}

}  // namespace

SecretServiceStore::SecretServiceStore(std::string schema_name) : schema_name_(std::move(schema_name)) {}

std::variant<CredentialEntry, CredentialError> SecretServiceStore::open_entry(std::string_view service,
                                                                              std::string_view user) {
  for (auto [name, value] : {std::pair{"service", service}, std::pair{"username", user}}) {
    if (value.find('\0') != std::string_view::npos ||
        !g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)) {
      return CredentialError{CredentialErrorKind::invalid, "not valid UTF-8 text", name, 0};
    }
  }
  return CredentialEntry{std::string(service), std::string(user)};
}

std::variant<std::string, CredentialError> SecretServiceStore::load_secret(const CredentialEntry& entry) {
  GError* raw_error = nullptr;
  OwnedChars secret(secret_password_lookup_sync(schema_for(schema_name_), nullptr, &raw_error, "service",
                                                entry.service.c_str(), "username", entry.user.c_str(),
                                                nullptr));
  OwnedError error(raw_error);
  if (error) return error_from(error.get());
  if (!secret) return no_entry();
  if (!g_utf8_validate(secret.get(), -1, nullptr))
    return CredentialError{CredentialErrorKind::bad_encoding, {}, {}, 0};
  return std::string(secret.get());
}

std::optional<CredentialError> SecretServiceStore::store_secret(const CredentialEntry& entry,
                                                                std::string_view secret) {
  const std::string text(secret);
  const std::string label = entry.service + " (" + entry.user + ")";
  GError* raw_error = nullptr;
  const bool stored = secret_password_store_sync(
      schema_for(schema_name_), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(), nullptr, &raw_error,
      "service", entry.service.c_str(), "username", entry.user.c_str(), nullptr);
  OwnedError error(raw_error);
  if (error) return error_from(error.get());
  if (!stored)
    return CredentialError{CredentialErrorKind::platform_failure, "the secret was not stored", {}, 0};
  return std::nullopt;
}

std::optional<CredentialError> SecretServiceStore::erase_secret(const CredentialEntry& entry) {
  GError* raw_error = nullptr;
  const bool removed =
      secret_password_clear_sync(schema_for(schema_name_), nullptr, &raw_error, "service",
                                 entry.service.c_str(), "username", entry.user.c_str(), nullptr);
  OwnedError error(raw_error);
  if (error) return error_from(error.get());
  if (!removed) return no_entry();
  return std::nullopt;
}

}  // namespace lintavel::gtk
