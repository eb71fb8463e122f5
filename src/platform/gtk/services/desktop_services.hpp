// The desktop services on Linux: libnotify notifications, the libsecret credential store, GIO links.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/services.hpp"

namespace lintavel::gtk {

// Posts notifications from one worker thread, started at the first post; the caller never waits for
// the notification server, and a missing server is no failure. A notification that cannot be shown
// (no thread for the worker, no memory for its texts) is dropped without the caller knowing; the next
// post starts the worker if it is not running yet.
class LibnotifyService final : public NotificationService {
 public:
  // The worker thread's name, as the system lists it.
  static constexpr const char* worker_thread_name = "notifications";

  explicit LibnotifyService(std::string app_name);
  // Does not wait for a worker inside a call to the server: the worker shares what it touches and
  // stops once the call returns.
  ~LibnotifyService() override;
  Status post_notification(NotificationRequest request) override;

 private:
  struct Queue {
    std::string app_name;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<NotificationRequest> requests;
    bool stopping = false;
    bool worker_started = false;
  };
  static void work(const std::shared_ptr<Queue>& queue);
  static void show(const NotificationRequest& request);

  std::shared_ptr<Queue> queue_;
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
