// Recording stand-ins for the desktop services, for unit tests of the core.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services.hpp"

namespace lintavel {

// Keeps every posted request; can be told to fail.
class RecordingNotificationService final : public NotificationService {
 public:
  Status post_notification(NotificationRequest request) override;

  [[nodiscard]] std::vector<NotificationRequest> posted() const;
  void fail_with(std::optional<std::string> error_text);

 private:
  mutable std::mutex mutex_;
  std::vector<NotificationRequest> posted_;
  std::optional<std::string> failure_;
};

// Entries in memory; each operation can be given a failure to return instead.
class FakeCredentialStore final : public CredentialStore {
 public:
  std::variant<CredentialEntry, CredentialError> open_entry(std::string_view service,
                                                            std::string_view user) override;
  std::variant<std::string, CredentialError> load_secret(const CredentialEntry& entry) override;
  std::optional<CredentialError> store_secret(const CredentialEntry& entry, std::string_view secret) override;
  std::optional<CredentialError> erase_secret(const CredentialEntry& entry) override;

  enum class Operation { open, load, store, erase };
  // Until cleared with nullopt, `operation` fails with `error` (and changes nothing).
  void fail(Operation operation, std::optional<CredentialError> error);

  [[nodiscard]] std::optional<std::string> secret(const std::string& service, const std::string& user) const;
  void put_secret(const std::string& service, const std::string& user, std::string secret);
  // How many times each operation was called, failures included.
  [[nodiscard]] int calls(Operation operation) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> secrets_;
  std::map<Operation, CredentialError> failures_;
  std::map<Operation, int> calls_;
};

}  // namespace lintavel
