/*
 * Implements an in-memory notification service that keeps each posted request, and an in-memory
 * credential store keyed by the pair of service and user. Every member takes the object's mutex
 * first, so calls from different threads run one at a time. Both classes can be told to fail.
 * fail_with sets the error text that post_notification returns, and fail sets a per-operation
 * CredentialError that is returned before the store is read or changed. The four interface
 * operations are counted in calls_, while secret and put_secret read and write entries directly,
 * uncounted and unaffected by failures.
 */
#include "platform/headless/shell/fake_services.hpp"

namespace lintavel {

Status RecordingNotificationService::post_notification(NotificationRequest request) {
  std::lock_guard lock(mutex_);
  // A set failure is returned before recording, so a failed post leaves posted_ unchanged.
  if (failure_) return make_error(*failure_);
  posted_.push_back(std::move(request));
  return ok_status();
}

std::vector<NotificationRequest> RecordingNotificationService::posted() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so the caller can inspect it while other threads keep
  // posting.
  return posted_;
}

void RecordingNotificationService::fail_with(std::optional<std::string> error_text) {
  std::lock_guard lock(mutex_);
  // Passing nullopt clears the failure, and later posts succeed again.
  failure_ = std::move(error_text);
}

std::variant<CredentialEntry, CredentialError> FakeCredentialStore::open_entry(std::string_view service,
                                                                               std::string_view user) {
  std::lock_guard lock(mutex_);
  // Counted before the failure check, so failed calls are counted too.
  ++calls_[Operation::open];
  if (auto it = failures_.find(Operation::open); it != failures_.end()) return it->second;
  // Opening never looks at secrets_, so an entry can be opened for a pair that has no secret yet.
  return CredentialEntry{std::string(service), std::string(user)};
}

std::variant<std::string, CredentialError> FakeCredentialStore::load_secret(const CredentialEntry& entry) {
  std::lock_guard lock(mutex_);
  ++calls_[Operation::load];
  if (auto it = failures_.find(Operation::load); it != failures_.end()) return it->second;
  auto it = secrets_.find({entry.service, entry.user});
  // An absent pair yields a no_entry error with its remaining fields empty and zero.
  if (it == secrets_.end()) return CredentialError{CredentialErrorKind::no_entry, {}, {}, 0};
  return it->second;
}

std::optional<CredentialError> FakeCredentialStore::store_secret(const CredentialEntry& entry,
                                                                 std::string_view secret) {
  std::lock_guard lock(mutex_);
  ++calls_[Operation::store];
  if (auto it = failures_.find(Operation::store); it != failures_.end()) return it->second;
  // Overwrites any secret already stored for the same pair.
  secrets_[{entry.service, entry.user}] = std::string(secret);
  return std::nullopt;
}

std::optional<CredentialError> FakeCredentialStore::erase_secret(const CredentialEntry& entry) {
  std::lock_guard lock(mutex_);
  ++calls_[Operation::erase];
  if (auto it = failures_.find(Operation::erase); it != failures_.end()) return it->second;
  // std::map::erase returns how many elements it removed, so 0 means the pair was absent; erasing
  // the same entry twice fails the second time.
  if (secrets_.erase({entry.service, entry.user}) == 0) {
    return CredentialError{CredentialErrorKind::no_entry, {}, {}, 0};
  }
  return std::nullopt;
}

void FakeCredentialStore::fail(Operation operation, std::optional<CredentialError> error) {
  std::lock_guard lock(mutex_);
  if (error) {
    // Replaces any failure already set for this operation.
    failures_[operation] = std::move(*error);
  } else {
    failures_.erase(operation);
  }
}

// Reads secrets_ without touching calls_ or failures_, so inspecting the store neither changes the
// counts nor hits a configured failure.
std::optional<std::string> FakeCredentialStore::secret(const std::string& service,
                                                       const std::string& user) const {
  std::lock_guard lock(mutex_);
  auto it = secrets_.find({service, user});
  if (it == secrets_.end()) return std::nullopt;
  return it->second;
}

void FakeCredentialStore::put_secret(const std::string& service, const std::string& user,
                                     std::string secret) {
  std::lock_guard lock(mutex_);
  // Writes straight into secrets_, bypassing failures_ and calls_.
  secrets_[{service, user}] = std::move(secret);
}

int FakeCredentialStore::calls(Operation operation) const {
  std::lock_guard lock(mutex_);
  auto it = calls_.find(operation);
  // An operation that was never called has no map entry and reads as 0.
  return it == calls_.end() ? 0 : it->second;
}

}  // namespace lintavel
