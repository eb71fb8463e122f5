/*
 * Routes a page call to one of the twelve application commands. dispatch_command picks the command
 * by name, run_app_command reads its arguments in a fixed order, and the reply helpers turn the
 * result into a JSON success or a failure text. Every argument is read before the command runs.
 * The first argument that fails decides the reply, so a command body never sees partial input.
 */
#include "shell/dispatcher/dispatch_command.hpp"

#include <utility>

#include "base/json/json.hpp"
#include "reminders/commands/reminder_commands.hpp"
#include "reminders/settings/task_reminder_settings.hpp"
#include "shell/commands/app_info.hpp"
#include "shell/commands/auth_token.hpp"
#include "shell/commands/notification.hpp"
#include "shell/commands/update_link.hpp"
#include "shell/dispatcher/command_args.hpp"
#include "shell/dispatcher/command_table.hpp"

namespace lintavel {
namespace {

// Argument keys of the values the shell injects; they appear only in failure texts.
constexpr std::string_view handle_key = "app";
// Appears in the page's failure text when no scheduler was registered, as in "state not managed
// for field `scheduler` on command `cancel_desktop_reminder`…".
constexpr std::string_view scheduler_key = "scheduler";

// An absent configuration replies JSON null. A present one is written by
// serialize_task_reminder_config into an empty buffer.
CommandReply send_config_reply(Result<std::optional<DesktopTaskReminderConfig>> result) {
  if (!result) return CommandReply::failure(result.error());
  if (!result.value()) return CommandReply::success_json("null");
  std::string json;
  serialize_task_reminder_config(*result.value(), json);
  return CommandReply::success_json(std::move(json));
}

CommandReply run_app_command(AppCommand selected, const CommandCall& call) {
  // The call's own name, passed to every argument reader so that failure texts name the command.
  const std::string& command = call.name();
  switch (selected) {
    case AppCommand::get_desktop_app_info:
      // This case cannot fail: the handle read never fails, and the info is serialized straight
      // into the reply.
      return CommandReply::success_json(
          serialize_desktop_app_info(get_desktop_app_info(command_arg_handle(command, handle_key, call))));
    case AppCommand::open_desktop_update_url: {
      auto url = command_arg_string(command, "url", call);
      if (!url) return reject_command(std::move(url).take_error());
      // Uses call.app() directly, which is the same application command_arg_handle would return.
      return send_command_reply(open_desktop_update_url(call.app(), url.value()));
    }
    case AppCommand::show_desktop_notification: {
      const ShellHandle handle = command_arg_handle(command, handle_key, call);
      // The title is read before the body, so a call missing both reports the title.
      auto title = command_arg_string(command, "title", call);
      if (!title) return reject_command(std::move(title).take_error());
      auto body = command_arg_string(command, "body", call);
      if (!body) return reject_command(std::move(body).take_error());
      return send_command_reply(
          show_desktop_notification(handle, std::move(title).value(), std::move(body).value()));
    }
    case AppCommand::set_secure_auth_token: {
      const ShellHandle handle = command_arg_handle(command, handle_key, call);
      auto token = command_arg_string(command, "token", call);
      if (!token) return reject_command(std::move(token).take_error());
      return send_command_reply(set_secure_auth_token(handle, token.value()));
    }
    case AppCommand::get_secure_auth_token:
      return send_command_reply(get_secure_auth_token(command_arg_handle(command, handle_key, call)));
    case AppCommand::delete_secure_auth_token:
      return send_command_reply(delete_secure_auth_token(command_arg_handle(command, handle_key, call)));
    case AppCommand::schedule_desktop_task_reminder: {
      const ShellHandle handle = command_arg_handle(command, handle_key, call);
      // The scheduler is checked before the payload. Without a registered scheduler, the reply is
      // the state-not-managed text even when the payload is also bad.
      auto scheduler = command_arg_state<DesktopReminderScheduler>(command, scheduler_key, call);
      if (!scheduler) return reject_command(std::move(scheduler).take_error());
      // Decoding failures from read_task_reminder_payload come back wrapped as invalid args for
      // "payload".
      auto payload = command_arg_record(command, "payload", call, read_task_reminder_payload);
      if (!payload) return reject_command(std::move(payload).take_error());
      return send_command_reply(
          schedule_desktop_task_reminder(handle, *scheduler.value(), std::move(payload).value()));
    }
    case AppCommand::schedule_desktop_daily_reminder: {
      const ShellHandle handle = command_arg_handle(command, handle_key, call);
      auto scheduler = command_arg_state<DesktopReminderScheduler>(command, scheduler_key, call);
      if (!scheduler) return reject_command(std::move(scheduler).take_error());
      auto payload = command_arg_record(command, "payload", call, read_daily_reminder_payload);
      if (!payload) return reject_command(std::move(payload).take_error());
      return send_command_reply(
          schedule_desktop_daily_reminder(handle, *scheduler.value(), std::move(payload).value()));
    }
    case AppCommand::cancel_desktop_reminder: {
      const ShellHandle handle = command_arg_handle(command, handle_key, call);
      auto scheduler = command_arg_state<DesktopReminderScheduler>(command, scheduler_key, call);
      if (!scheduler) return reject_command(std::move(scheduler).take_error());
      // The page sends the id under the key "reminderId". A missing or non-string value is
      // rejected before anything is cancelled.
      auto reminder_id = command_arg_string(command, "reminderId", call);
      if (!reminder_id) return reject_command(std::move(reminder_id).take_error());
      return send_command_reply(cancel_desktop_reminder(handle, *scheduler.value(), reminder_id.value()));
    }
    case AppCommand::save_desktop_task_reminder_config: {
      const ShellHandle handle = command_arg_handle(command, handle_key, call);
      // An object or an array is decoded by its form; any other value is an invalid type.
      auto payload = command_arg_record(command, "payload", call, read_task_reminder_config_payload);
      if (!payload) return reject_command(std::move(payload).take_error());
      return send_command_reply(save_desktop_task_reminder_config(handle, std::move(payload).value()));
    }
    case AppCommand::get_desktop_task_reminder_config: {
      const ShellHandle handle = command_arg_handle(command, handle_key, call);
      auto task_id = command_arg_string(command, "taskId", call);
      if (!task_id) return reject_command(std::move(task_id).take_error());
      // Replies null when the task has no configuration, and otherwise the configuration as JSON.
      return send_config_reply(get_desktop_task_reminder_config(handle, task_id.value()));
    }
    case AppCommand::remove_desktop_task_reminder_config: {
      const ShellHandle handle = command_arg_handle(command, handle_key, call);
      auto task_id = command_arg_string(command, "taskId", call);
      if (!task_id) return reject_command(std::move(task_id).take_error());
      return send_command_reply(remove_desktop_task_reminder_config(handle, task_id.value()));
    }
  }
  // Reached only for a value outside the enumerators, since every AppCommand has a case above.
  return CommandReply::failure("unreachable command selection");
}

}  // namespace

// Only the failure's text travels to the page.
CommandReply reject_command(Error failure) {
  return CommandReply::failure(std::move(failure.text));
}

CommandReply send_command_reply(Status result) {
  if (!result) return CommandReply::failure(result.error());
  // Commands with no result reply JSON null on success.
  return CommandReply::success_json("null");
}

CommandReply send_command_reply(Result<std::optional<std::string>> result) {
  if (!result) return CommandReply::failure(result.error());
  if (!result.value()) return CommandReply::success_json("null");
  std::string json;
  // A present token is written as an escaped JSON string literal, while an absent token replies
  // null.
  append_json_string(*result.value(), json);
  return CommandReply::success_json(std::move(json));
}

std::optional<CommandReply> dispatch_command(const CommandCall& call) {
  const auto selected = select_app_command(call.name());
  // An unknown name yields no reply at all, rather than a failure reply.
  if (!selected) return std::nullopt;
  return run_app_command(*selected, call);
}

}  // namespace lintavel
