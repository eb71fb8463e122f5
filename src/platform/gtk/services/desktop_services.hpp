// The desktop services on Linux: libnotify notifications, the libsecret credential store, GIO links.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/services.hpp"

namespace lintavel::gtk {

// Posts notifications from one worker thread, started at the first post; the caller never waits for
// the notification server, and a missing server is no failure.
class LibnotifyService final : public NotificationService {
 public:
  explicit LibnotifyService(std::string app_name);
  ~LibnotifyService() override;
  Status post_notification(NotificationRequest request) override;

 private:
  void work();

  std::string app_name_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<NotificationRequest> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

// The freedesktop sound name for a notification sound name, or nothing when the name is not one we
// know (the notification is then silent).
[[nodiscard]] const char* freedesktop_sound_name(std::string_view sound_name);

// One entry per service and user name in the freedesktop secret service.
class SecretServiceStore final : public CredentialStore {
 public:
  explicit SecretServiceStore(std::string schema_name);
  std::variant<CredentialEntry, CredentialError> open_entry(std::string_view service,
                                                            std::string_view user) override;
  std::variant<std::string, CredentialError> load_secret(const CredentialEntry& entry) override;
  std::optional<CredentialError> store_secret(const CredentialEntry& entry, std::string_view secret) override;
  std::optional<CredentialError> erase_secret(const CredentialEntry& entry) override;

 private:
  std::string schema_name_;
};

// Hands `address` to the default handler through GIO: one argument, no shell, no waiting.
[[nodiscard]] Status launch_default_for_address(std::string_view address);

}  // namespace lintavel::gtk
