// The shared reminder table: reminders by id behind one poisonable lock, and the ordering of file saves.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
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

// The reminders by id, with a lower bound of their trigger times so that a tick with nothing due
// need not walk a large table. Every change goes through it, which keeps the bound true.
class ReminderTable {
 public:
  // Inserts under the reminder's id, replacing a reminder stored under that id.
  void insert_or_replace(DesktopReminder reminder);
  // Gives whether a reminder was stored under `id`.
  bool erase(const std::string& id);
  void clear();

  [[nodiscard]] std::size_t size() const { return reminders_.size(); }
  [[nodiscard]] bool empty() const { return reminders_.empty(); }
  [[nodiscard]] const DesktopReminder* find(const std::string& id) const;
  [[nodiscard]] ReminderMap::const_iterator begin() const { return reminders_.begin(); }
  [[nodiscard]] ReminderMap::const_iterator end() const { return reminders_.end(); }

  // True when no reminder can be due at `now`.
  [[nodiscard]] bool nothing_due_at(std::int64_t now) const { return now < earliest_trigger_; }

  // Visits every reminder, in walk order, with write access to it (its id must stay); the bound
  // is recomputed from the trigger times the visitor leaves.
  template <typename Visit>
  void visit_all(Visit&& visit) {
    std::int64_t earliest = kNoTrigger;
    for (auto& [id, reminder] : reminders_) {
      visit(reminder);
      if (reminder.trigger_at < earliest) earliest = reminder.trigger_at;
    }
    earliest_trigger_ = earliest;
  }

 private:
  static constexpr std::int64_t kNoTrigger = std::numeric_limits<std::int64_t>::max();
  ReminderMap reminders_;
  // No reminder triggers before this; only ever too low, never too high.
  std::int64_t earliest_trigger_ = kNoTrigger;
};

// One per process, shared (through std::shared_ptr in the shell's managed state) by the reminder
// commands and the reminder thread.
class DesktopReminderScheduler {
 public:
  DesktopReminderScheduler() = default;
  DesktopReminderScheduler(const DesktopReminderScheduler&) = delete;
  DesktopReminderScheduler& operator=(const DesktopReminderScheduler&) = delete;

  // Held only while the map is read or changed; never across file access or notifications.
  [[nodiscard]] PoisonableMutex<ReminderTable>& table() { return table_; }

  // A copy of every reminder, in walk order, stamped with a number that grows with every snapshot,
  // so that of two overlapping saves the older snapshot never overwrites the newer one.
  struct Snapshot {
    std::vector<DesktopReminder> reminders;
    std::uint64_t sequence = 0;
  };
  // Nothing when the table's lock is poisoned.
  [[nodiscard]] std::optional<Snapshot> snapshot();

  // For the end of the process: waits for a save under way to finish and lets no later one begin,
  // so that the process never ends in the middle of a save.
  void close_saves() {
    std::lock_guard lock(file_lock_);
    saves_closed_ = true;
  }

  // Writes `snapshot` through `write` unless a newer snapshot was written already. Serialises
  // writers on a lock of its own, never taken while the table's lock is held.
  template <typename Write>
  auto write_if_newest(const Snapshot& snapshot, Write&& write) -> decltype(write()) {
    std::lock_guard lock(file_lock_);
    if (snapshot.sequence <= last_written_ || saves_closed_) return decltype(write()){};
    auto result = write();
    if (result.ok()) last_written_ = snapshot.sequence;
    return result;
  }

 private:
  PoisonableMutex<ReminderTable> table_;
  std::atomic<std::uint64_t> snapshots_taken_{0};
  std::mutex file_lock_;
  std::uint64_t last_written_ = 0;
  bool saves_closed_ = false;
};

// Inserts each reminder under its id, in list order: for an id met twice, the later one wins.
void index_reminders_by_id(std::vector<DesktopReminder> reminders, ReminderTable& table);

}  // namespace lintavel
