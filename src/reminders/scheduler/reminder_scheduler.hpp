// The shared reminder table: reminders by id behind one poisonable lock, and the ordering of file saves.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/sync/poisonable_mutex.hpp"
#include "reminders/records/records.hpp"

namespace lintavel {

// Hashes ids with a key drawn once per table, so the walk order follows neither insertion nor file order.
class ReminderIdHash {
 public:
  ReminderIdHash();
  [[nodiscard]] std::size_t operator()(std::string_view id) const noexcept;

 private:
  std::uint64_t key_;
};

using ReminderMap = std::unordered_map<std::string, DesktopReminder, ReminderIdHash>;

// One per process, shared (through std::shared_ptr in the shell's managed state) by the reminder
// commands and the reminder thread.
class DesktopReminderScheduler {
 public:
  DesktopReminderScheduler() = default;
  DesktopReminderScheduler(const DesktopReminderScheduler&) = delete;
  DesktopReminderScheduler& operator=(const DesktopReminderScheduler&) = delete;

  // Held only while the map is read or changed; never across file access or notifications.
  [[nodiscard]] PoisonableMutex<ReminderMap>& table() { return table_; }

  // A copy of every reminder, in walk order, stamped with a number that grows with every snapshot,
  // so that of two overlapping saves the older snapshot never overwrites the newer one.
  struct Snapshot {
    std::vector<DesktopReminder> reminders;
    std::uint64_t sequence = 0;
  };
  // Nothing when the table's lock is poisoned.
  [[nodiscard]] std::optional<Snapshot> snapshot();

  // Writes `snapshot` through `write` unless a newer snapshot was written already. Serialises
  // writers on a lock of its own, never taken while the table's lock is held.
  template <typename Write>
  auto write_if_newest(const Snapshot& snapshot, Write&& write) -> decltype(write()) {
    std::lock_guard lock(file_lock_);
    if (snapshot.sequence <= last_written_) return decltype(write()){};
    auto result = write();
    if (result.ok()) last_written_ = snapshot.sequence;
    return result;
  }

 private:
  PoisonableMutex<ReminderMap> table_;
  std::atomic<std::uint64_t> snapshots_taken_{0};
  std::mutex file_lock_;
  std::uint64_t last_written_ = 0;
};

// Inserts each reminder under its id, in list order: for an id met twice, the later one wins.
void index_reminders_by_id(std::vector<DesktopReminder> reminders, ReminderMap& table);

}  // namespace lintavel
