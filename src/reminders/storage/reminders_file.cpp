/*
 * Saves and loads the reminder table as one file: a save snapshots the table under its lock and
 * writes outside it, letting write_if_newest drop stale snapshots; the load at set-up fills the
 * managed table once.
 */
#include "reminders/storage/reminders_file.hpp"

#include "base/files/replace_file.hpp"
#include "base/io/files.hpp"
#include "reminders/storage/app_data_file.hpp"

namespace lintavel {

Result<std::string> reminders_file_path(const ShellHandle& handle) {
  return app_data_file_path(handle, kRemindersFileName);
}

Status save_reminders(const ShellHandle& handle, DesktopReminderScheduler& scheduler) {
  auto snapshot = scheduler.snapshot();
  // A poisoned table gives no snapshot, reported with the lock-failure text.
  if (!snapshot) return make_error(std::string(kRemindersLockFailed));
  const std::string bytes = serialize_reminder_list(snapshot->reminders);
  auto path = reminders_file_path(handle);
  if (!path) return std::move(path).take_error();
  // A snapshot older than the last one written, or one taken after saves were closed, writes
  // nothing.
  return scheduler.write_if_newest(*snapshot, [&] { return write_app_data_file(*path, bytes); });
}

Result<std::shared_ptr<DesktopReminderScheduler>> load_reminders(const ShellApp& app) {
  const ShellHandle& handle = app.handle();
  std::shared_ptr<DesktopReminderScheduler> scheduler = get_state<DesktopReminderScheduler>(handle);
  if (!scheduler) return make_error("state not managed: DesktopReminderScheduler");
  auto path = reminders_file_path(handle);
  if (!path) return std::move(path).take_error();
  // What saves of earlier runs left behind when they were cut short; never the file itself.
  remove_stray_temporaries(*path);
  auto bytes = read_file_bytes(*path);
  if (!bytes) {
    // No file yet: the table stays empty and set-up goes on.
    if (bytes.error().kind == IoErrorKind::not_found) return scheduler;
    return make_error(io_error_text(bytes.error()));
  }
  auto reminders = parse_reminder_list(bytes.value());
  if (!reminders) return make_error(json_error_text(reminders.error()));
  // The file is parsed before the lock is taken, so the lock covers only indexing.
  auto table = scheduler->table().lock();
  if (!table) return make_error(std::string(kRemindersLockFailed));
  index_reminders_by_id(std::move(reminders).value(), **table);
  return scheduler;
}

}  // namespace lintavel
