/*
 * Implements the credential store on the freedesktop secret service through libsecret's
 * synchronous calls. Every item is matched by two string attributes, service and username, under a
 * schema built once per process. open_entry checks both texts before an entry exists. Load, store
 * and erase pass the entry's strings as attributes, take over any GError and map it through
 * error_from. Secrets go in and out as counted binary values.
 */
#include <libsecret/secret.h>

#include <memory>

#include "base/utf8/utf8_lossy.hpp"
#include "platform/gtk/glib/glib_handles.hpp"
#include "platform/gtk/services/desktop_services.hpp"

namespace lintavel::gtk {

namespace {

// These are function-local statics: the first call's name fixes the schema, and later names are
// not looked at.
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
  // It has no detail, field or code: the kind alone says the item is missing.
  return CredentialError{CredentialErrorKind::no_entry, {}, {}, 0};
}

// Secrets travel as counted bytes: a text holding a NUL must come back whole, not cut at the NUL.
struct SecretValueRelease {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using OwnedSecretValue = std::unique_ptr<SecretValue, SecretValueRelease>;

}  // namespace

SecretServiceStore::SecretServiceStore(std::string schema_name) : schema_name_(std::move(schema_name)) {}

std::variant<CredentialEntry, CredentialError> SecretServiceStore::open_entry(std::string_view service,
                                                                              std::string_view user) {
  // Attributes are passed on as C strings, so a NUL would silently cut them. For example, service
  // "a\0b" fails with field "service", which is checked first.
  for (auto [name, value] : {std::pair{"service", service}, std::pair{"username", user}}) {
    if (value.find('\0') != std::string_view::npos ||
        !g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)) {
      return CredentialError{CredentialErrorKind::invalid, "not valid UTF-8 text", name, 0};
    }
  }
  // The entry owns copies, so the caller's views need not outlive it.
  return CredentialEntry{std::string(service), std::string(user)};
}

std::variant<std::string, CredentialError> SecretServiceStore::load_secret(const CredentialEntry& entry) {
  GError* raw_error = nullptr;
  OwnedSecretValue secret(secret_password_lookup_binary_sync(schema_for(schema_name_), nullptr, &raw_error,
                                                             "service", entry.service.c_str(), "username",
                                                             entry.user.c_str(), nullptr));
  // Owned before any check, so the error is freed on every path.
  OwnedError error(raw_error);
  if (error) return error_from(error.get());
  // No error and no value means nothing matched the two attributes.
  if (!secret) return no_entry();
  gsize length = 0;
  const gchar* bytes = secret_value_get(secret.get(), &length);
  // Built from the length, so an embedded NUL is kept.
  std::string text(bytes, length);
  // GLib's validator refuses NUL, which is a valid character of a stored token.
  if (!is_valid_utf8(text)) return CredentialError{CredentialErrorKind::bad_encoding, {}, {}, 0};
  return text;
}

std::optional<CredentialError> SecretServiceStore::store_secret(const CredentialEntry& entry,
                                                                std::string_view secret) {
  OwnedSecretValue value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  // This is the item label: service mail and user u1 give "mail (u1)".
  const std::string label = entry.service + " (" + entry.user + ")";
  GError* raw_error = nullptr;
  const bool stored = secret_password_store_binary_sync(
      schema_for(schema_name_), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr, &raw_error,
      "service", entry.service.c_str(), "username", entry.user.c_str(), nullptr);
  OwnedError error(raw_error);
  if (error) return error_from(error.get());
  // A false result without a GError still counts as a failure.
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
  // Nothing matched, so erasing an entry twice gives no_entry the second time.
  if (!removed) return no_entry();
  return std::nullopt;
}

}  // namespace lintavel::gtk
