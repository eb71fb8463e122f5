/*
 * Keeps per-task reminder settings in one file in the application data folder; each command loads
 * the whole map, changes at most one entry and writes the whole map back. A missing file reads as
 * no settings, and other read or parse failures come back as their error text.
 */
#include "reminders/settings/task_reminder_settings.hpp"

#include <algorithm>

#include "base/files/replace_file.hpp"
#include "base/io/files.hpp"
#include "reminders/storage/app_data_file.hpp"

namespace lintavel {

Result<std::string> task_reminder_configs_path(const ShellHandle& handle) {
  return app_data_file_path(handle, kTaskReminderConfigsFileName);
}

Result<TaskReminderConfigMap> load_task_reminder_configs(const ShellHandle& handle) {
  auto path = task_reminder_configs_path(handle);
  if (!path) return std::move(path).take_error();
  auto bytes = read_file_bytes(*path);
  if (!bytes) {
    // Only a missing file counts as empty; any other failure is an error, so a save never replaces
    // an unreadable file with an empty map.
    if (bytes.error().kind == IoErrorKind::not_found) return TaskReminderConfigMap{};
    return make_error(io_error_text(bytes.error()));
  }
  auto configs = parse_task_reminder_config_map(bytes.value());
  if (!configs) return make_error(json_error_text(configs.error()));
  return std::move(configs).value();
}

Status save_task_reminder_configs(const ShellHandle& handle, const TaskReminderConfigMap& configs) {
  const std::string bytes = serialize_task_reminder_config_map(configs);
  auto path = task_reminder_configs_path(handle);
  if (!path) return std::move(path).take_error();
  return write_app_data_file(*path, bytes);
}

void remove_stray_task_reminder_config_temporaries(const ShellHandle& handle) {
  // Nothing is reported: when the path cannot be resolved, nothing is removed.
  if (auto path = task_reminder_configs_path(handle)) remove_stray_temporaries(*path);
}

Result<std::optional<DesktopTaskReminderConfig>> get_desktop_task_reminder_config(
    const ShellHandle& handle, const std::string& task_id) {
  auto configs = load_task_reminder_configs(handle);
  if (!configs) return std::move(configs).take_error();
  auto found = configs->find(task_id);
  if (found == configs->end()) return std::optional<DesktopTaskReminderConfig>();
  // The map is a local copy of the file, so the found setting is moved out rather than copied.
  return std::optional<DesktopTaskReminderConfig>(std::move(found->second));
}

Status save_desktop_task_reminder_config(const ShellHandle& handle,
                                         DesktopTaskReminderConfigPayload payload) {
  auto configs = load_task_reminder_configs(handle);
  if (!configs) return std::move(configs).take_error();
  // Copied first because the record below takes payload.task_id by move.
  std::string key = payload.task_id;
  configs->insert_or_assign(std::move(key), DesktopTaskReminderConfig{
                                                .task_id = std::move(payload.task_id),
                                                .enabled = payload.enabled,
                                                .mode = std::move(payload.mode),
                                                .minutes_before = std::clamp<std::int64_t>(
                                                    payload.minutes_before, 0, kMaxMinutesBefore),
                                                .time_at = std::move(payload.time_at),
                                            });
  return save_task_reminder_configs(handle, *configs);
}

Status remove_desktop_task_reminder_config(const ShellHandle& handle, const std::string& task_id) {
  auto configs = load_task_reminder_configs(handle);
  if (!configs) return std::move(configs).take_error();
  // An unknown id writes nothing, so a removal never creates a missing file.
  if (configs->erase(task_id) == 0) return ok_status();
  return save_task_reminder_configs(handle, *configs);
}

}  // namespace lintavel
