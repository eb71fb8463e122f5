// Desktop services the core reaches through the shell: notifications, the credential store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.hpp"

namespace lintavel {

// One desktop notification to post.
struct NotificationRequest {
  std::uint32_t id = 0;
  std::string title;
  std::string body;
  std::string sound_name;
};

// A request with a fresh random id and everything else empty.
[[nodiscard]] NotificationRequest new_notification_request();

// Posts notifications without waiting for them to be shown; safe from any thread. Held in the
// shell's ManagedState once the notification plugin is added: get_state<NotificationService>().
class NotificationService {
 public:
  virtual ~NotificationService() = default;
  // Returns before the notification is on screen; what happens on screen never reaches the caller.
  [[nodiscard]] virtual Status post_notification(NotificationRequest request) = 0;
};

// The address of one credential-store entry.
struct CredentialEntry {
  std::string service;
  std::string user;
};

enum class CredentialErrorKind {
  platform_failure,   // the store failed; `detail` is the library's message
  no_storage_access,  // the store cannot be reached; `detail` is the cause
  no_entry,           // nothing stored under the entry
  bad_encoding,       // the stored secret is not UTF-8
  too_long,           // `attribute` is longer than `number` characters
  invalid,            // `attribute` is invalid; `detail` is the reason
  ambiguous,          // `number` credentials match; `detail` lists them
};

struct CredentialError {
  CredentialErrorKind kind = CredentialErrorKind::platform_failure;
  std::string detail;
  std::string attribute;
  std::size_t number = 0;
};

// One secret per entry, read and written as text. Calls block the calling thread.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  [[nodiscard]] virtual std::variant<CredentialEntry, CredentialError> open_entry(std::string_view service,
                                                                                  std::string_view user) = 0;
  [[nodiscard]] virtual std::variant<std::string, CredentialError> load_secret(
      const CredentialEntry& entry) = 0;
  // Creates or replaces the secret.
  [[nodiscard]] virtual std::optional<CredentialError> store_secret(const CredentialEntry& entry,
                                                                    std::string_view secret) = 0;
  // Fails with no_entry when nothing is stored.
  [[nodiscard]] virtual std::optional<CredentialError> erase_secret(const CredentialEntry& entry) = 0;
};

}  // namespace lintavel
