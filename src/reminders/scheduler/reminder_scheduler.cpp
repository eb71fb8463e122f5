/*
 * Backs the shared reminder table: a per-table keyed hash for ids, numbered snapshots taken under
 * the table's lock, and changes that keep the table's lower bound on trigger times at or below
 * every stored trigger.
 */
#include "reminders/scheduler/reminder_scheduler.hpp"

#include <functional>
#include <random>

namespace lintavel {
namespace {

// Spreads the bits of a hash through shifts, xors and multiplications, so that ids differing in
// few bits land far apart.
std::uint64_t mix(std::uint64_t value) {
  value += 0x9e3779b97f4a7c15ULL;
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
  return value ^ (value >> 31);
}

}  // namespace

ReminderIdHash::ReminderIdHash() {
  std::random_device source;
  // Two draws are combined, the first shifted into the upper half, so the key spans 64 bits when
  // each draw gives 32.
  key_ = (static_cast<std::uint64_t>(source()) << 32) ^ source();
}

std::size_t ReminderIdHash::operator()(std::string_view id) const noexcept {
  return static_cast<std::size_t>(mix(std::hash<std::string_view>{}(id) ^ key_));
}

std::optional<DesktopReminderScheduler::Snapshot> DesktopReminderScheduler::snapshot() {
  auto table = table_.lock();
  if (!table) return std::nullopt;
  Snapshot copy;
  copy.reminders.reserve((*table)->size());
  for (const auto& [id, reminder] : **table) copy.reminders.push_back(reminder);
  // Numbered while the lock is held, so numbers follow the order of the table's states.
  copy.sequence = snapshots_taken_.fetch_add(1, std::memory_order_relaxed) + 1;
  return copy;
}

void ReminderTable::insert_or_replace(DesktopReminder reminder) {
  if (reminder.trigger_at < earliest_trigger_) earliest_trigger_ = reminder.trigger_at;
  // The key is copied before the reminder is moved, since both come from the same argument.
  std::string key = reminder.id;
  reminders_.insert_or_assign(std::move(key), std::move(reminder));
}

bool ReminderTable::erase(const std::string& id) {
  // The bound is left as it is; it may now be too low, which costs only an extra walk on a later
  // tick.
  return reminders_.erase(id) > 0;
}

void ReminderTable::clear() {
  reminders_.clear();
  earliest_trigger_ = kNoTrigger;
}

const DesktopReminder* ReminderTable::find(const std::string& id) const {
  auto found = reminders_.find(id);
  return found == reminders_.end() ? nullptr : &found->second;
}

void index_reminders_by_id(std::vector<DesktopReminder> reminders, ReminderTable& table) {
  for (DesktopReminder& reminder : reminders) table.insert_or_replace(std::move(reminder));
}

}  // namespace lintavel
